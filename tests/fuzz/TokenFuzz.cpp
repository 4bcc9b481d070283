// The token splitter on one line, with a delimiter, a quote character and the trimming and
// quote-stripping switches from the input. Properties:
//  - the tokens taken one after the other are those of a straightforward reference split;
//  - asking for the tokens by index one after the other gives, for every index, what a fresh
//    splitter gives for that index (the token, or nothing);
//  - CopyToken leaves the line as it was.

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "walk/Token.h"

namespace {

struct Setup {
    char delimiter;
    char quote;
    bool strip;
    bool trim;
};

bool IsWhite(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The tokens one after the other: each begins where the last one's delimiter was; the line ends
// at a line feed; a final delimiter gives no empty token.
std::vector<std::string> ReferenceSplit(const std::string& line, const Setup& s)
{
    std::string text = line.substr(0, line.find_first_of(std::string("\n\0", 2)));
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t p = pos;
        if (s.trim)
            while (p < text.size() && IsWhite(text[p]) && text[p] != s.delimiter)
                ++p;
        std::size_t start = p;
        bool inQuotes = false;
        if (s.quote && p < text.size() && text[p] == s.quote) {
            ++p;
            inQuotes = true;
            if (s.strip)
                start = p;
        }
        for (; p < text.size(); ++p) {
            if (s.quote && text[p] == s.quote)
                inQuotes = !inQuotes;
            else if (!inQuotes && text[p] == s.delimiter)
                break;
        }
        std::size_t end = p;
        pos = p < text.size() ? p + 1 : p;
        if (s.trim)
            while (end > start && IsWhite(text[end - 1]))
                --end;
        if (s.strip && s.quote && end > start && text[end - 1] == s.quote)
            --end;
        tokens.push_back(text.substr(start, end - start));
    }
    return tokens;
}

std::optional<std::string> Copy(TToken& splitter, int index)
{
    char buffer[300];
    if (!splitter.CopyToken(buffer, sizeof buffer, index))
        return std::nullopt;
    return std::string(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QuietMessages();
    FuzzInput input(data, size);
    std::uint8_t bits = input.Byte();
    Setup s{static_cast<char>(input.Byte()), static_cast<char>(input.Byte()), (bits & 1) != 0, (bits & 2) != 0};
    std::string line(input.Until('\0'));
    // A line feed ends the line; as a delimiter it would split nothing (the program splits at ';').
    if (s.delimiter == 0 || s.delimiter == '\n' || line.size() > 250)
        return 0;
    if (bits & 4)
        s.delimiter = ';';
    if (bits & 8)
        s.quote = '"';
    if (IsWhite(s.quote) || s.quote == s.delimiter)
        s.quote = 0;

    TToken walking(s.delimiter, s.quote, s.strip, 0, nullptr, s.trim);
    walking.SetSource(line.c_str());
    std::vector<std::string> taken;
    for (int i = 0; i < 300; ++i) {
        std::optional<std::string> token = Copy(walking, -1);
        if (!token)
            break;
        taken.push_back(*token);
    }
    std::vector<std::string> expected = ReferenceSplit(line, s);
    FUZZ_CHECK(taken == expected, line);

    std::string kept = line;
    TToken byIndex(s.delimiter, s.quote, s.strip, 0, nullptr, s.trim);
    byIndex.SetSource(line.c_str());
    for (int i = 0; i <= static_cast<int>(expected.size()) + 2; ++i) {
        TToken fresh(s.delimiter, s.quote, s.strip, 0, nullptr, s.trim);
        fresh.SetSource(line.c_str());
        FUZZ_CHECK(Copy(byIndex, i) == Copy(fresh, i), line);
    }
    // Taken in place, the tokens are the same as copied ones.
    std::vector<char> own(line.begin(), line.end());
    own.push_back('\0');
    TToken cutting(s.delimiter, s.quote, s.strip, 0, own.data(), s.trim);
    std::vector<std::string> cut;
    while (const char* token = cutting.getToken())
        cut.push_back(token);
    FUZZ_CHECK(cut == expected, line);
    FUZZ_CHECK(line == kept, line);
    return 0;
}
