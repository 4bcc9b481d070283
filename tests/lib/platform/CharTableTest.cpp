/*
 * Checks the case tables under the locales "C" and ".ACP", and that word bytes are the same in
 * both. The current locale is shared state, so a guard in each test puts "C" back, even when an
 * assertion leaves the test early.
 */
#include <gtest/gtest.h>

#include "platform/CharTable.h"

namespace {

struct LocaleGuard {
    ~LocaleGuard() { SetCharLocale("C"); }
};

TEST(CharTable, AnsiCodePageFoldsAccentedLettersAndCDoesNot)
{
    LocaleGuard guard;
    ASSERT_TRUE(SetCharLocale(".ACP"));
    EXPECT_STREQ(CharLocaleName(), ".ACP");
    EXPECT_EQ(ToUpperByte(0xE9), 0xC9);
    EXPECT_EQ(ToLowerByte(0xC9), 0xE9);
    EXPECT_EQ(ToUpperByte(0x9A), 0x8A);
    // The pairs are not a fixed distance apart: 0xE9 and 0xC9 differ by 0x20, 0xFF and 0x9F by
    // 0x60.
    EXPECT_EQ(ToUpperByte(0xFF), 0x9F);
    EXPECT_EQ(ToUpperByte(0xF7), 0xF7);  // division sign
    EXPECT_EQ(ToUpperByte(0xDF), 0xDF);  // sharp s has no capital
    EXPECT_TRUE(IsUpperByte(0xC9));
    EXPECT_FALSE(IsUpperByte(0xD7));     // multiplication sign

    ASSERT_TRUE(SetCharLocale("C"));
    EXPECT_EQ(ToUpperByte(0xE9), 0xE9);
    EXPECT_FALSE(IsUpperByte(0xC9));
    EXPECT_EQ(ToUpperByte('q'), 'Q');
    EXPECT_EQ(ToLowerByte('Q'), 'q');

    // A refused name leaves the current locale in force.
    EXPECT_FALSE(SetCharLocale("de_DE.UTF-8"));
    EXPECT_STREQ(CharLocaleName(), "C");
}

TEST(CharTable, WordCharactersAreAsciiLettersDigitsAndUnderscoreInEveryLocale)
{
    LocaleGuard guard;
    for (const char* locale : {"C", ".ACP"}) {
        SetCharLocale(locale);
        int words = 0;
        for (int c = 0; c < 256; ++c)
            words += IsWordByte(static_cast<unsigned char>(c));
        EXPECT_EQ(words, 26 + 26 + 10 + 1) << locale;
        EXPECT_TRUE(IsWordByte('_'));
        EXPECT_FALSE(IsWordByte(0xE9)) << locale;
        EXPECT_FALSE(IsWordByte(3));
    }
}

}  // namespace
