/*
 * Checks a whole-name wildcard match that ignores case, one table row at a time. Each row names
 * the character locale it runs under, because that decides which bytes beyond ASCII are case pairs
 * and so whether a name matches. The rows cover stars, question marks, brackets taken literally,
 * and UTF-8 next to single bytes.
 */
#include <gtest/gtest.h>

#include "platform/CharTable.h"
#include "platform/WildcardMatch.h"

namespace {

struct Case {
    const char* locale;
    const char* spec;
    const char* name;
    bool matches;
};

// "é" in UTF-8 is C3 A9; in code page 1252 it is E9 (É: C9).
const Case kCases[] = {
    {"C", "*.txt", "notes.TXT", true},
    {"C", "*.txt", "notes.txt.bak", false},
    {"C", "*.txt", "txt", false},
    {"C", "README", "readme", true},
    {"C", "a?c", "abc", true},
    {"C", "a?c", "ac", false},
    {"C", "a?c", "abbc", false},
    {"C", "*", "x", true},
    {"C", "**", "x", true},
    {"C", "a*", "a", true},
    {"C", "*.*", "Makefile", true},
    {"C", "*.*", ".profile", true},
    {"C", "*.c*", "main.cpp", true},
    {"C", "*.c", "main.cpp", false},
    {"C", "*a*b*c", "xxaYbZc", true},
    {"C", "*a*b*c", "abcab", false},
    {"C", "*ab", "aab", true},
    {"C", "[ab]", "[AB]", true},
    {"C", "[ab]", "a", false},
    {"C", "semi;colon*", "semi;colon.txt", true},
    {"C", "?.txt", "\xC3\xA9.txt", true},
    {"C", "??.txt", "\xC3\xA9.txt", false},
    {"C", "?.txt", "\xE9.txt", true},
    {"C", "?.txt", "\xC3.txt", true},
    {"C", "\xC9t\xC9*", "\xE9t\xE9.txt", false},
    {".ACP", "\xC9t\xC9*", "\xE9t\xE9.txt", true},
    {".ACP", "*\xC3\xA9*", "caf\xC3\xA9.txt", true},
    // Two different UTF-8 letters whose second bytes the code page would pair as a case pair.
    {".ACP", "\xC4\x9A", "\xC4\x8A", false},
};

TEST(WildcardMatch, MatchesWholeNamesWithStarQuestionMarkAndWithoutRegardToCase)
{
    for (const Case& c : kCases) {
        // Set for each row, as rows differ in locale: C9 and E9 match under .ACP but not under C.
        ASSERT_TRUE(SetCharLocale(c.locale));
        EXPECT_EQ(WildcardMatch(c.spec, c.name), c.matches) << c.locale << " '" << c.spec << "' '" << c.name << "'";
    }
    // Puts C back, so that the last row's .ACP does not stay set.
    SetCharLocale("C");
}

}  // namespace
