/*
 * Checks, through tables of patterns, how regular expressions are prepared for letters beyond
 * ASCII and which of them need matching by character.
 */
#include <gtest/gtest.h>

#include <string>

#include "search/CharacterPattern.h"

namespace {

TEST(CharacterPattern, LettersBeyondAsciiAreWidenedToTheirCaseForms)
{
    // Outside a bracket a letter becomes a bracket of both case forms, so a following star still
    // repeats one item; inside, the missing form is added at the end.
    const std::pair<const char*, const char*> cases[] = {
        {"caf\u00e9", "caf[\u00c9\u00e9]"},
        {"\u00e9*x", "[\u00c9\u00e9]*x"},
        {"[\u00e9a]", "[\u00e9a\u00c9]"},
        {"[^\u00e9]", "[^\u00e9\u00c9]"},
        {"[]\u00e9]", "[]\u00e9\u00c9]"},
        {"\\(\u4e2d\\|x\\)", "\\(\u4e2d\\|x\\)"},          // no case: as it is
        {"\\\u00e9", "\\\u00e9"},                         // an escaped letter stays
        {"[\u00e9", "[\u00e9"},                           // unterminated: the library says so
    };
    for (const auto& [pattern, widened] : cases)
        EXPECT_EQ(WidenCaseForms(pattern), widened) << pattern;
}

TEST(CharacterPattern, WhichPatternsMatchSingleCharacters)
{
    // A lone dot needs characters, yet the dot in ".*tion" does not.
    const std::pair<const char*, bool> cases[] = {
        {"error\\|warning", false}, {"pthread_[a-z]*_t", false}, {".*tion", false}, {"a\\.b", false},
        {"caf.", true},            {"[^a]x", true},              {"\\wx", true},   {"\\<x", true},
        {"caf\u00e9", true},
    };
    for (const auto& [pattern, needs] : cases)
        EXPECT_EQ(NeedsCharacterMatching(pattern), needs) << pattern;
}

}  // namespace
