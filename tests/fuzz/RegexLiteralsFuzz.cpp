// The strings a regular expression requires, against the library line by line: whenever the
// library finds a match in a line, the line holds one of the strings that RequiredLiterals names
// for the pattern (with ignore case, folded as the seek's scanner folds). A named string that a
// match can lack would make the seek pass over a matching line.
//
// Input: an option byte, then the pattern up to a 0 byte, then the lines of the text. With the
// option byte's top bit clear, each byte of the pattern picks a piece from a list of the forms
// that are easy to get wrong (brackets with collating elements and equivalence classes, groups,
// back-references, repetitions); with it set, the pattern is taken as it is.

#include <regex.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/CharTable.h"
#include "search/RegexLiterals.h"
#include "search/RegexPattern.h"

namespace {

const char* const kPieces[] = {
    "a", "b", "x", "y", "A", "]", "[", ".", "*", "+", "?", "^", "$", "-", ":", "=",
    "\\(", "\\)", "\\|", "\\1", "\\2", "\\<", "\\>", "\\b", "\\B", "\\w", "\\W", "\\`", "\\'",
    "[[.a.]]", "[[=a=]]", "[[.].]]", "[[=]=]]", "[[:alpha:]]", "[]a]", "[^]a]", "[^a]", "[a-c]",
    "[[.", "[[=", ".]", "=]", "\\{", "\\}", "[\\)]", "ab", "ba",
};

std::string PatternFrom(std::string_view bytes, bool raw)
{
    if (raw)
        return std::string(bytes);
    std::string pattern;
    for (unsigned char b : bytes)
        pattern += kPieces[b % (sizeof kPieces / sizeof kPieces[0])];
    return pattern;
}

bool HoldsOne(const std::string& line, const std::vector<std::string>& literals, bool fold)
{
    for (const std::string& literal : literals) {
        for (std::size_t at = 0; at + literal.size() <= line.size(); ++at) {
            std::size_t i = 0;
            while (i < literal.size() &&
                   (fold ? ToUpperByte(line[at + i]) == ToUpperByte(literal[i]) : line[at + i] == literal[i]))
                ++i;
            if (i == literal.size())
                return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QuietMessages();
    FuzzInput input(data, size);
    std::uint8_t options = input.Byte();
    std::string_view pieces = input.Until('\0');
    if (pieces.empty() || pieces.size() > 16)
        return 0;
    const bool fold = options & 1;
    const std::string pattern = PatternFrom(pieces, options & 0x80);
    // The library takes time that grows steeply with repetition signs stacked on one another
    // ("x*+++++?") to compile a pattern: that is its own matter, not the strings'.
    if (StackedRepetitions(pattern) > 3)
        return 0;
    // Only a pattern with strings to check is compiled: sixteen pieces can nest five repeated
    // groups around an anchor, which the library takes minutes to compile, and hold no string.
    const std::vector<std::string> literals = RequiredLiterals(pattern.c_str());
    if (literals.empty())
        return 0;

    SetCharLocale(options & 2 ? ".ACP" : "C");
    re_pattern_buffer compiled{};
    char message[kRegexMessageSize];
    if (CompilePattern(&compiled, pattern.c_str(), fold, message)) {
        FreePattern(&compiled, nullptr);
        return 0;  // the seek refuses what does not compile
    }
    // The groups a replacement may refer to are counted without compiling.
    FUZZ_CHECK(static_cast<std::size_t>(GroupCount(pattern.c_str())) == compiled.re_nsub, pattern);
    // Back-references can take time that grows steeply with the line's length.
    const std::size_t longest = HoldsBackReference(pattern.c_str()) ? 24 : 256;
    std::string_view text = input.Rest();
    for (int n = 0; !text.empty() && n < 64; ++n) {
        std::size_t end = text.find('\n');
        std::string line(text.substr(0, std::min(end, longest)));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        auto length = static_cast<regoff_t>(line.size());
        if (re_search(&compiled, line.data(), length, 0, length, nullptr) >= 0)
            FUZZ_CHECK(HoldsOne(line, literals, fold), pattern + "\n" + line);
    }
    FreePattern(&compiled, nullptr);
    return 0;
}
