#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/LiteralScanner.h"
#include "search/RegexLiterals.h"
#include "search/RegexPattern.h"
#include "platform/CharTable.h"

namespace {

using Literals = std::vector<std::string>;

TEST(RegexLiterals, NamesOnlyStringsThatEveryMatchHolds)
{
    const std::pair<const char*, Literals> cases[] = {
        {"needle", {"needle"}},
        {"[a-z]*tion", {"tion"}},
        {"error\\|warning", {"error", "warning"}},
        {"error\\|.*", {}},
        {"ab*c", {"a"}},                  // b may be missing: "a" and "c" are apart
        {"abc+d", {"abc"}},
        {"colou?r", {"colo"}},
        {"x\\{2\\}", {"x{2}"}},           // no intervals: the braces are plain characters
        {"a\\.b", {"a.b"}},
        {"\\bword\\b", {"word"}},
        {"a(b|c)d", {"a(b|c)d"}},         // plain parentheses and bar
        {"a\\(b\\|c\\)d", {"a"}},         // groups are not looked into; around them is required
        {"\\(ab\\)\\1x", {"ababx"}},        // a group of one fixed string, and a reference to it
        {"x\\(ab\\)y", {"xaby"}},
        {"\\(ab\\)*\\1x", {"x"}},            // a repeated group is not one string
        {"\\(ab\\)\\1*x", {"ab"}},           // nor a repeated reference
        {"\\(ab\\)\\|\\1x", {"ab", "x"}},     // a group of another alternative is never set
        {"\\(a\\(b\\)\\)\\(cd\\)\\3", {"cdcd"}}, // nested groups keep the numbers after them
        {"\\([a-z]\\)\\1", {}},
        {"\\(a\\|\\(b\\)\\)*yz\\|w", {"yz", "w"}},
        {"\\([\\)]\\)q", {"q"}},           // a "\\)" inside a bracket closes no group
        {"\\(ab", {}},                    // unbalanced: nothing is named
        {"[[.a.]]", {}},                  // collating element and equivalence class
        {"[[=a=]]", {}},
        {"x[[.].]]y", {"x"}},             // "]" in a collating element does not end the list
        {"[[=]=]x]y", {"y"}},
        {"[[:alpha:]]", {"]"}},           // no character classes: "[[:alph]" and then "]"
        {"[[.a.]", {}},                   // a list that never closes
        {"[]x]yz", {"yz"}},
        {"[^]x]yz", {"yz"}},
        {"\\1abc", {"abc"}},
        {"^foo$", {"foo"}},
        {"x*", {}},
        {"z+*", {}},                      // stacked operators: "z+" may be missing as a whole
        {"foo+?b", {"fo"}},
        {"xab+*cde", {"cde"}},
        {"ab+\\*", {"ab"}},
        {".", {}},
    };
    for (const auto& [pattern, literals] : cases)
        EXPECT_EQ(RequiredLiterals(pattern), literals) << pattern;
}

// The groups are counted without compiling, so the count must be the library's own for every
// pattern it accepts: brackets, escapes and nesting included.
TEST(RegexLiterals, CountsGroupsAsTheLibraryDoes)
{
    const char* patterns[] = {
        "abc", "\\(ab\\)", "\\(a\\(b\\)\\)\\(c\\)", "[\\(]x\\(y\\)", "\\\\(x", "[]\\(]\\(q\\)",
        "[^]\\(]", "x[[.(.]]\\(y\\)", "(a)(b)", "\\(\\)*\\1", "[[:alpha:]]\\(z\\)",
    };
    for (const char* pattern : patterns) {
        re_pattern_buffer compiled{};
        char message[kRegexMessageSize];
        ASSERT_EQ(CompilePattern(&compiled, pattern, false, message), nullptr) << pattern;
        EXPECT_EQ(static_cast<std::size_t>(GroupCount(pattern)), compiled.re_nsub) << pattern;
        FreePattern(&compiled, nullptr);
    }
}

TEST(RegexLiterals, PlainAlternativesAreOnlyStringsThatStandForThemselves)
{
    const std::pair<const char*, Literals> cases[] = {
        {"error\\|warning", {"error", "warning"}},
        {"needle", {"needle"}},
        {"a|b(c){2}", {"a|b(c){2}"}},  // bar, parentheses and braces are plain characters here
        {"a\\|", {}},                  // an empty alternative matches everywhere
        {"a.c\\|x", {}},
        {"a\\(b\\)", {}},
        {"[ab]", {}},
        {"^a", {}},
        {"a$", {}},
        {"a*", {}},
        {"\xC3\xA9t\xC3\xA9", {}},  // beyond ASCII: the file's encoding decides its bytes
    };
    for (const auto& [pattern, strings] : cases)
        EXPECT_EQ(PlainAlternatives(pattern), strings) << pattern;
}

TEST(LiteralScanner, FindsTheFirstOccurrenceWithAndWithoutCase)
{
    const std::string text = std::string(40, '-') + "xNeEdle needle" + std::string(40, '-');
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    EXPECT_EQ(LiteralScanner("needle", false).Find(data, text.size()), 48u);
    EXPECT_EQ(LiteralScanner("needle", true).Find(data, text.size()), 41u);
    EXPECT_EQ(LiteralScanner("needle", false).Find(data, 50), 50u) << "an occurrence that runs past the end is not one";
    EXPECT_EQ(LiteralScanner("zz", true).Find(data, text.size()), text.size());
    EXPECT_EQ(LiteralScanner("-", false).Find(data, 0), 0u);

    SetCharLocale(".ACP");
    const std::string accented = "caf\xC9 caf\xE9";
    EXPECT_EQ(LiteralScanner("CAF\xE9", true).Find(reinterpret_cast<const unsigned char*>(accented.data()), accented.size()), 0u);
    SetCharLocale("C");
    EXPECT_EQ(LiteralScanner("CAF\xE9", true).Find(reinterpret_cast<const unsigned char*>(accented.data()), accented.size()), 5u);
}

}  // namespace
