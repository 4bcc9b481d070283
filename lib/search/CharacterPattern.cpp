/*
 * Rewrites a search pattern so that letters beyond ASCII match in either case, and tells whether a
 * pattern must be matched by characters instead of bytes. TGrepTextSeek asks the second question
 * once, when the search string is prepared, and does the rewriting per file encoding, just before
 * compiling. Both functions scan the pattern from left to right and keep no state between calls.
 */
#include "search/CharacterPattern.h"

#include "text/UnicodeLetters.h"
#include "text/Utf8.h"

namespace {

std::string Utf8Of(const std::u32string& characters)
{
    std::string out;
    for (char32_t c : characters)
        AppendUtf8(out, c);
    return out;
}

}  // namespace

std::string WidenCaseForms(std::string_view pattern)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
    const std::size_t size = pattern.size();
    std::string out;
    std::size_t i = 0;
    auto character = [&](std::size_t at, int& length) {
        char32_t c = DecodeUtf8At(p + at, size - at, length);
        // Bytes that do not decode still count as one, or the loops that add this length would
        // never advance.
        if (length == 0)
            length = 1;
        return c;
    };
    while (i < size) {
        unsigned char b = p[i];
        if (b == '\\' && i + 1 < size) {
            // An escape and what it escapes stay as they are.
            int length = 0;
            // Only the length is wanted: a character of several bytes after the backslash is
            // copied whole and not widened.
            character(i + 1, length);
            out.append(pattern.substr(i, 1 + static_cast<std::size_t>(length)));
            i += 1 + static_cast<std::size_t>(length);
        } else if (b == '[') {
            // A bracket expression: '^' may follow, then a ']' that comes first is a member.
            std::size_t j = i + 1;
            if (j < size && p[j] == '^')
                ++j;
            // In "[]é]" the first ']' is stepped over, so é is still reached and É is added before
            // the closing one.
            if (j < size && p[j] == ']')
                ++j;
            std::u32string extra;
            while (j < size && p[j] != ']') {
                int length = 0;
                char32_t c = character(j, length);
                if (c >= 0x80)
                    for (char32_t form : CaseForms(c))
                        if (form != c)
                            extra += form;
                j += static_cast<std::size_t>(length);
            }
            if (j >= size) {  // unterminated: the library reports it
                out.append(pattern.substr(i));
                break;
            }
            out.append(pattern.substr(i, j - i));
            out += Utf8Of(extra);
            out += ']';
            i = j + 1;
        } else if (b >= 0x80) {
            int length = 0;
            char32_t c = character(i, length);
            std::u32string forms = CaseForms(c);
            // The brackets keep the forms a single item, so a '*' after the letter still repeats
            // all of it: "é*" becomes a bracket of é and É followed by '*'.
            if (forms.size() > 1)
                out += "[" + Utf8Of(forms) + "]";
            else
                out.append(pattern.substr(i, static_cast<std::size_t>(length)));
            i += static_cast<std::size_t>(length);
        } else {
            out += static_cast<char>(b);
            ++i;
        }
    }
    return out;
}

bool NeedsCharacterMatching(std::string_view pattern)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
        if (c == '\\') {
            if (i + 1 < pattern.size() && std::string_view("wWbB<>sS_").find(pattern[i + 1]) != std::string_view::npos)
                return true;
            // The escaped character is skipped so that "\." or "\[" is not taken for an operator.
            ++i;
        } else if (c == '.') {
            // "a.b" and a '.' at the very end give true, "a.*b" does not.
            if (i + 1 >= pattern.size() || pattern[i + 1] != '*')
                return true;
        } else if (c == '[') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '^')
                return true;
        }
    }
    return false;
}
