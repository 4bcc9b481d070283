/*
 * Cuts a replacement text into pieces, each either plain text or a reference to part of a match,
 * and notes the highest reference seen. Neighbouring plain characters join into one piece until a
 * reference ends it.
 */
#include "replace/ReplacementText.h"

void ReplacementText::SetPlain(std::string_view text)
{
    pieces.clear();
    highestGroup = -1;
    AddText(text);
}

void ReplacementText::AddText(std::string_view text)
{
    if (text.empty())
        return;
    if (pieces.empty() || pieces.back().group >= 0)
        pieces.push_back({});
    pieces.back().text.append(text);
}

void ReplacementText::Parse(std::string_view typed, bool lineBreaks)
{
    pieces.clear();
    highestGroup = -1;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        const char next = i + 1 < typed.size() ? typed[i + 1] : '\0';
        // A backslash at the very end has nothing to escape and is plain text.
        if (c != '\\' || next == '\0') {
            AddText(typed.substr(i, 1));
            continue;
        }
        if (next == '&' || (next >= '1' && next <= '9')) {
            const int group = next == '&' ? 0 : next - '0';
            pieces.push_back({{}, group});
            if (group > highestGroup)
                highestGroup = group;
        } else if (next == '\\') {
            AddText("\\");
        } else if (next == 'n' && lineBreaks) {
            AddText("\n");
        } else {
            // An unknown pair such as backslash and 'q' keeps both characters.
            AddText(typed.substr(i, 2));
        }
        ++i;
    }
}
