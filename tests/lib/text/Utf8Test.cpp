/*
 * Checks the UTF-8 routines, the conversion of search texts and shown lines between encodings, and
 * the case and word rules for Unicode letters. Fixed tables cover the borders of well-formed
 * UTF-8; a randomised test then compares the fast CheckUtf8 with CheckOneByOne, a slow reference
 * built on Utf8SequenceLength. That reference is worth no more than Utf8SequenceLength itself,
 * which has its own table test first. The letter tests need the C.UTF-8 locale and stop at once
 * without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "text/TextEncoding.h"
#include "text/UnicodeLetters.h"
#include "text/Utf8.h"

namespace {

using namespace std::string_literals;

// The pointer is good as long as the string is. Calls such as Bytes("abc") pass a temporary, which
// lives until the surrounding call has returned, so the result must not be stored.
const unsigned char* Bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(Utf8, WellFormedSequencesOnly)
{
    // The number is the length of the sequence at the front, or 0 if there is no well-formed one.
    // E0 9F BF would decode to U+07FF, which fits in two bytes; ED A0 80 would be U+D800, the
    // first surrogate; F4 90 80 80 would be U+110000, one past the end.
    const std::pair<std::string, int> cases[] = {
        {"a", 1},          {"\xC3\xA9", 2},       {"\xE4\xB8\xAD", 3},      {"\xF0\x9F\x98\x80", 4},
        {"\xC3", 0},       {"\xA9", 0},           {"\xC0\xAF", 0},          {"\xC1\xBF", 0},   // overlong
        {"\xE0\x9F\xBF", 0},                      {"\xED\xA0\x80", 0},      // overlong, surrogate
        {"\xF4\x90\x80\x80", 0},                  {"\xF5\x80\x80\x80", 0},  // beyond U+10FFFF
        {"\xE4\xB8", 0},   {"\xE4\x41\xAD", 0},
    };
    for (const auto& [bytes, length] : cases)
        EXPECT_EQ(Utf8SequenceLength(Bytes(bytes), bytes.size()), length) << bytes;
}

TEST(Utf8, PlacesInsideACharacter)
{
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xA9z";  // a é 😀, a stray continuation byte, z
    // One entry for each offset from 0 to 9. It is true where a cut would split a character: at 2
    // inside é and at 4, 5 and 6 inside the emoji. The stray byte at 7 belongs to no character,
    // and 9 is the end of the text.
    const bool inside[] = {false, false, true, false, true, true, true, false, false, false};
    for (std::size_t at = 0; at <= text.size(); ++at)
        EXPECT_EQ(InsideUtf8Character(Bytes(text), text.size(), at), inside[at]) << at;
    int length = 0;
    // The emoji occupies offsets 3 to 6, so it is the character that ends just before 7.
    EXPECT_EQ(DecodeUtf8Before(Bytes(text), 7, length), U'\U0001F600');
    EXPECT_EQ(length, 4);
    // Before offset 8 stands the stray byte 0xA9. It comes back as its own value with length 0,
    // which is how a caller tells a malformed byte from the character U+00A9.
    EXPECT_EQ(DecodeUtf8Before(Bytes(text), 8, length), 0xA9u);
    EXPECT_EQ(length, 0);
}

TEST(Utf8, CheckingAStretchThatMayGoOn)
{
    EXPECT_TRUE(CheckUtf8(Bytes("abc"), 3, false).wellFormed);
    EXPECT_FALSE(CheckUtf8(Bytes("abc"), 3, false).multibyte);
    EXPECT_TRUE(CheckUtf8(Bytes("a\xC3\xA9"), 3, false).multibyte);
    EXPECT_FALSE(CheckUtf8(Bytes("a\xE4\xB8"), 3, false).wellFormed);
    // With the last argument true, a sequence cut off by the end of the stretch is acceptable
    // because more bytes may follow. That excuses missing bytes, not wrong ones: E4 41 below stays
    // malformed.
    EXPECT_TRUE(CheckUtf8(Bytes("a\xE4\xB8"), 3, true).wellFormed);
    EXPECT_FALSE(CheckUtf8(Bytes("a\xE4\x41"), 3, true).wellFormed);
    EXPECT_FALSE(CheckUtf8(Bytes("a\xE9z"), 3, true).wellFormed);
    EXPECT_FALSE(CheckUtf8(Bytes("a\xA9z"), 3, false).wellFormed);  // a continuation byte alone
}

// What CheckUtf8 must say, found a character at a time: a sequence cut short by the end agrees
// when some continuation bytes would complete it.
Utf8Check CheckOneByOne(const std::string& text, bool mayContinue)
{
    // Plain ASCII and empty text return this object unchanged, so the reference relies on its
    // defaults being well-formed and not multibyte.
    Utf8Check check;
    for (std::size_t i = 0; i < text.size();) {
        const int length = Utf8SequenceLength(Bytes(text) + i, text.size() - i);
        if (length > 0) {
            check.multibyte = check.multibyte || length > 1;
            i += static_cast<std::size_t>(length);
            continue;
        }
        // Tries to finish the remaining bytes with tails that suit the narrower second-byte
        // ranges: A0 after E0, 90 after F0, 80 after ED or F4. The sequence must use up the rest
        // and the tail exactly. E4 B8 plus 80 gives length 3 = 2 + 1 and completes; C3 plus 80 80
        // gives 2, not 3, and does not.
        bool completes = false;
        const std::string rest = text.substr(i);
        for (const char* tail : {"\x80", "\x90", "\xA0", "\xBF", "\x80\x80", "\x90\x80", "\xA0\x80", "\x80\x80\x80",
                                 "\x90\x80\x80"})
            completes = completes || (rest.size() < 4 && Utf8SequenceLength(Bytes(rest + tail), rest.size() + std::strlen(tail)) ==
                                                             static_cast<int>(rest.size() + std::strlen(tail)));
        check.wellFormed = completes && mayContinue;
        // An accepted cut sequence counts as multibyte. After a real fault the flag tells just
        // what came before it, since the loop ends here.
        check.multibyte = check.multibyte || check.wellFormed;
        return check;
    }
    return check;
}

TEST(Utf8, CheckingAStretchAgreesWithCheckingEachCharacter)
{
    // A fixed seed, and a generator whose sequence the C++ standard prescribes, so a failing round
    // comes back on the next run.
    std::mt19937 random(2612);
    // Bytes from both sides of the limits: 9F and A0 part the second bytes allowed after ED and
    // E0, C2 and F4 are the lowest and highest lead bytes, and C0, F5 and FF never occur in UTF-8.
    const unsigned char pieces[] = {'a', ' ', 0x80, 0x9F, 0xA0, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0, 0xE1, 0xED,
                                    0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xC0, 0xFF};
    const char* characters[] = {"a", "\n", "\xD0\xB0", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC2\x80", "\xED\x9F\xBF",
                                "\xF4\x8F\xBF\xBF"};
    for (int round = 0; round < 40000; ++round) {
        std::string text;
        if (round % 2) {
            // Lengths run from 0 to 11, so empty text is tested as well.
            const int length = static_cast<int>(random() % 12);
            for (int i = 0; i < length; ++i) {
                // Mostly well-formed two- and three-byte characters, with every kind of fault between.
                switch (random() % 4) {
                case 0: text += "\xD0\xB0"; break;
                case 1: text += "\xE4\xB8\xAD"; break;
                default: text += static_cast<char>(pieces[random() % sizeof pieces]); break;
                }
            }
        } else {
            // Long stretches of well-formed characters, which the vector check takes 32 bytes at a
            // time, with one fault somewhere in half of them, or cut short at the end.
            const int length = 20 + static_cast<int>(random() % 100);
            for (int i = 0; i < length; ++i)
                text += characters[random() % (sizeof characters / sizeof *characters)];
            if (random() % 2)
                text.insert(random() % (text.size() + 1), 1, static_cast<char>(pieces[random() % sizeof pieces]));
            // There are at least 20 bytes here, so taking off one or two cannot wrap around.
            if (random() % 4 == 0)
                text.resize(text.size() - 1 - random() % 2);
        }
        for (bool mayContinue : {false, true}) {
            const Utf8Check fast = CheckUtf8(Bytes(text), text.size(), mayContinue);
            const Utf8Check slow = CheckOneByOne(text, mayContinue);
            // Failing texts are often malformed, so the bytes are listed as decimal numbers.
            std::string shown;
            for (unsigned char c : text)
                shown += std::to_string(c) + " ";
            EXPECT_EQ(fast.wellFormed, slow.wellFormed) << shown << mayContinue;
            EXPECT_EQ(fast.multibyte, slow.multibyte) << shown << mayContinue;
        }
    }
}

TEST(TextEncoding, SearchTextsInEachEncoding)
{
    struct Case {
        std::string text;
        TextEncoding encoding;
        std::string out;
        bool complete;
    };
    // A character that the encoding lacks becomes one fill character, here a line feed, however
    // many bytes it had, and the result is false. The euro sign is 0x80 in code page 1252 and
    // missing from Latin-1, so the same text is complete in one and not in the other.
    const Case cases[] = {
        {"caf\xC3\xA9", TextEncoding::Utf8, "caf\xC3\xA9", true},
        {"caf\xC3\xA9", TextEncoding::CodePage1252, "caf\xE9", true},
        {"caf\xC3\xA9", TextEncoding::Latin1, "caf\xE9", true},
        {"\xE2\x82\xAC\xC5\x92", TextEncoding::CodePage1252, "\x80\x8C", true},
        {"\xE2\x82\xAC", TextEncoding::Latin1, "\n", false},
        {"a\xCE\xB1", TextEncoding::CodePage1252, "a\n", false},
        {"caf\xE9", TextEncoding::CodePage1252, "caf\xE9", true},  // not UTF-8: bytes as they are
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(EncodeText(c.text, c.encoding, out, '\n'), c.complete) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
    std::string shown;
    // A line that is not UTF-8 is read as code page 1252, so 0xE9 becomes é and 0x80 the euro
    // sign. The function appends, which is why the string is cleared before the second line.
    AppendShownLine("caf\xE9 \x80", shown);
    EXPECT_EQ(shown, "caf\xC3\xA9 \xE2\x82\xAC");
    shown.clear();
    AppendShownLine("caf\xC3\xA9", shown);
    EXPECT_EQ(shown, "caf\xC3\xA9");
}

TEST(UnicodeLetters, SimpleCaseFoldingAndWordCharacters)
{
    ASSERT_TRUE(UnicodeLettersAvailable()) << "the C.UTF-8 locale is missing";
    // Simple folding maps one character to one character: ß stays as it is instead of becoming
    // "ss", and both small sigmas fold to the same letter.
    const std::pair<char32_t, char32_t> folds[] = {
        {U'A', U'a'},           {U'\u00c9', U'\u00e9'}, {U'\u00e9', U'\u00e9'}, {U'\u03a3', U'\u03c3'},
        {U'\u03c2', U'\u03c3'}, {U'\u0414', U'\u0434'}, {U'\u0152', U'\u0153'}, {U'\u00df', U'\u00df'},
        {U'\u1e9e', U'\u00df'}, {U'\u212a', U'k'},      {U'\u4e2d', U'\u4e2d'}, {U'\U00010400', U'\U00010428'},
    };
    for (const auto& [c, folded] : folds)
        EXPECT_EQ(FoldCase(c), folded) << static_cast<unsigned>(c);
    // The forms come in code point order, the final sigma included, and the character asked for is
    // among them.
    EXPECT_EQ(CaseForms(U'\u03c3'), U"\u03a3\u03c2\u03c3");
    EXPECT_EQ(CaseForms(U'\u212a'), U"\u212a");  // the Kelvin sign: ASCII letters stay apart
    for (char32_t c : {U'a', U'_', U'7', U'\u00e9', U'\u03c3', U'\u0434', U'\u4e2d', U'\u0663'})
        EXPECT_TRUE(IsWordCharacter(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U' ', U'-', U'\u00a0', U'\u00ab', U'\u20ac', U'\U0001F600'})
        EXPECT_FALSE(IsWordCharacter(c)) << static_cast<unsigned>(c);
}

}  // namespace
