// The fast string scan against a plain search, on random and adversarial texts: every text lies
// in a buffer of its exact size (so that a read past its end shows under the sanitizers), in
// both character tables, ignoring case and not, with AVX2 (when the processor has it) and SSE2.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "search/LiteralScanner.h"
#include "platform/CharTable.h"

namespace {

struct LocaleGuard {
    ~LocaleGuard() { SetCharLocale("C"); }
};

// The first place where `literal` matches in `text`, comparing upper-cased bytes when asked.
std::size_t NaiveFind(const std::string& text, const std::string& literal, bool fold)
{
    const std::size_t n = literal.size();
    for (std::size_t p = 0; p + n <= text.size(); ++p) {
        std::size_t i = 0;
        for (; i < n; ++i) {
            auto a = static_cast<unsigned char>(text[p + i]);
            auto b = static_cast<unsigned char>(literal[i]);
            if (fold ? ToUpperByte(a) != ToUpperByte(b) : a != b)
                break;
        }
        if (i == n)
            return p;
    }
    return text.size();
}

// Compares the scan with the plain search on the text and on every window of it that starts
// at one of the first bytes (so that blocks of 16, 32 and 64 start everywhere).
void ExpectSameAsNaive(const std::string& text, const std::string& literal, bool fold, bool avx2)
{
    const LiteralScanner scanner(literal, fold, avx2);
    for (std::size_t from = 0; from < std::min<std::size_t>(text.size(), 3); ++from) {
        const std::string window = text.substr(from);
        std::vector<unsigned char> exact(window.begin(), window.end());
        ASSERT_EQ(scanner.Find(exact.data(), exact.size()), NaiveFind(window, literal, fold))
            << "literal \"" << literal << "\" (" << literal.size() << " bytes), fold " << fold << ", avx2 " << avx2
            << ", text of " << window.size() << " bytes from " << from;
    }
}

// Random texts over small alphabets, so that partial matches are everywhere; alphabets with
// letters in both cases and bytes above 127 whose case the ".ACP" table folds.
TEST(LiteralScannerProperty, FindsWhatAPlainSearchFinds)
{
    LocaleGuard guard;
    const std::string alphabets[] = {
        "ab",
        "aAbB\n",
        "xyz_ \t\n",
        "\xE9\xC9\xFF\x9F\x8A\x9A" "eE",  // é É ÿ Ÿ Š š in code page 1252
        std::string("\0\x01\x7F\x80\xFE\xFF", 6),
    };
    std::mt19937 random(20261213);
    for (const char* locale : {"C", ".ACP"}) {
        ASSERT_TRUE(SetCharLocale(locale));
        for (const std::string& alphabet : alphabets) {
            std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
            for (int round = 0; round < 120; ++round) {
                std::string text(std::uniform_int_distribution<std::size_t>(0, 300)(random), ' ');
                for (char& c : text)
                    c = alphabet[pick(random)];
                std::string literal(std::uniform_int_distribution<std::size_t>(1, 12)(random), ' ');
                for (char& c : literal)
                    c = alphabet[pick(random)];
                if (round % 3 == 0 && text.size() >= literal.size()) {
                    // Plant the literal, often right at the end of the text.
                    std::size_t at = round % 2 ? text.size() - literal.size()
                                               : std::uniform_int_distribution<std::size_t>(0, text.size() - literal.size())(random);
                    text.replace(at, literal.size(), literal);
                }
                for (bool fold : {false, true})
                    for (bool avx2 : {true, false})
                        ExpectSameAsNaive(text, literal, fold, avx2);
            }
        }
    }
}

// Texts made of near misses: the string over and over with one byte that the scan does not
// look for first changed, so that a candidate comes every few bytes and none is a match; then
// the string planted at each position around the block sizes, up to the buffer's last byte.
TEST(LiteralScannerProperty, ChecksEveryCandidateAcrossBlockBoundaries)
{
    const std::string literals[] = {"qz", "Jqx", "mutex_trylock", "a", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "q\xFFz"};
    for (const std::string& literal : literals) {
        const LiteralScanner probe(literal, false);
        std::string miss = literal;
        for (std::size_t i = 0; i < miss.size(); ++i)
            if (i != probe.ProbeOffset(0) && i != probe.ProbeOffset(1)) {
                miss[i] = '\x01';
                break;
            }
        for (std::size_t size : {literal.size(), std::size_t{15}, std::size_t{16}, std::size_t{31}, std::size_t{33},
                                 std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{130}}) {
            if (size < literal.size())
                continue;
            std::string text;
            while (text.size() < size)
                text += miss;
            text.resize(size);
            for (bool fold : {false, true})
                for (bool avx2 : {true, false})
                    ExpectSameAsNaive(text, literal, fold, avx2);
            for (std::size_t at = 0; at + literal.size() <= size; ++at) {
                std::string planted = text;
                planted.replace(at, literal.size(), literal);
                for (bool avx2 : {true, false})
                    ExpectSameAsNaive(planted, literal, false, avx2);
            }
        }
    }
}

// Case folding of bytes above 127 is the character table's: with ".ACP" the accented capitals
// and small letters of code page 1252 match each other, with "C" only themselves.
TEST(LiteralScannerProperty, FoldsBytesAboveAsciiByTheTableInForce)
{
    LocaleGuard guard;
    struct Case {
        const char* locale;
        std::string literal;
        std::string text;
        std::size_t found;
    };
    const std::string pad(70, '.');
    const Case cases[] = {
        {".ACP", "CAF\xC9", pad + "caf\xE9", 70},
        {"C", "CAF\xC9", pad + "caf\xE9", 74},
        {".ACP", "\x8A\xFF", pad + "\x9A\x9F", 70},   // Š ÿ against š Ÿ
        {"C", "\x8A\xFF", pad + "\x9A\x9F", 72},
        {".ACP", "\xD7", pad + "\xF7\xD7", 71},         // × and ÷ are no letters
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetCharLocale(c.locale));
        std::vector<unsigned char> exact(c.text.begin(), c.text.end());
        for (bool avx2 : {true, false})
            EXPECT_EQ(LiteralScanner(c.literal, true, avx2).Find(exact.data(), exact.size()), c.found)
                << c.locale << " " << c.literal << " avx2 " << avx2;
    }
}

}  // namespace
