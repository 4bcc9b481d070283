/*
 * Turns an output entry into plain text, replacing what the caller's string held; an empty entry
 * gives an empty string.
 */
#include "output/OutputEntry.h"

#include <charconv>

#include "output/MarkedText.h"

void PlainEntryText(std::string_view entry, const TSFListData* data, bool showLineNos, std::string& out)
{
    out.clear();
    if (entry.empty())
        return;
    char kind = entry[0];
    std::string_view text = entry.substr(1);
    if (IsLineEntry(kind)) {
        // Without line data the number and its tab are left out.
        if (showLineNos && data) {
            // The longest 32-bit number takes 11 characters, so the conversion cannot fail.
            char digits[16];
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, data->lineNo);
            out.append(digits, end);
            out += '\t';
        }
        AppendUnmarkedText(text, out);
        return;
    }
    // Runs of text between the bytes 1 to 4 are copied whole.
    for (;;) {
        std::size_t q = UnmarkedRun(text);
        out.append(text.substr(0, q));
        if (q == text.size())
            break;
        text.remove_prefix(q + 1);
    }
}
