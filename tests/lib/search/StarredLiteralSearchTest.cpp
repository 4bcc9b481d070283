#include <gtest/gtest.h>

#include <random>
#include <regex.h>
#include <string>

#include "search/LiteralScanner.h"
#include "search/RegexPattern.h"
#include "search/StarredLiteralSearch.h"

namespace {

TEST(StarredLiteralSearch, TakesOnlyARepeatedCharacterFollowedByPlainText)
{
    struct Case {
        const char* pattern;
        bool taken;
    } cases[] = {
        {"[a-z]*tion", true}, {".*error", true}, {"x*yz", true}, {"[^ ]*ing the", true},
        {"[]a]*b", true},     {"a*(b|c){2}", true},  // '(', '|' and '{' are plain in this syntax
        {"a*", false},        {"*ab", false},        {"ab*c", false},         {"a*b*", false},
        {"a*b+", false},      {"a*b?", false},       {"a*.b", false},         {"a*b$", false},
        {"a*^b", false},      {"a*b\\|c", false},    {"a*\\(b\\)", false},     {"a*b[c]", false},
        {"[[:alpha:]]*x", false}, {"[a-z*x", false}, {"\\w*tion", false},     {"", false},
    };
    for (const Case& c : cases) {
        StarredLiteralSearch search;
        EXPECT_EQ(search.Prepare(c.pattern, false), c.taken) << c.pattern;
    }
}

// The search finds its text with the literal scanner and checks each place with the pattern's
// own case folding: the two must agree on which bytes are the same, or places would be missed.
TEST(StarredLiteralSearch, ScannerAndPatternFoldTheSameBytesTogether)
{
    unsigned char fold[256];
    FoldTable(true, fold);
    for (int a = 1; a < 256; ++a) {
        const std::string needle(1, static_cast<char>(a));
        LiteralScanner scanner(needle, true);
        for (int b = 1; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            bool scannerSame = scanner.Find(&byte, 1) == 0;
            ASSERT_EQ(scannerSame, fold[a] == fold[b]) << a << " and " << b;
        }
    }
}

// Every match, at every start, as the library's own search finds it, on random lines made of
// the pattern's characters, their other case, a Latin-1 letter pair and the space.
TEST(StarredLiteralSearch, FindsTheMatchThatTheLibraryFinds)
{
    const char* patterns[] = {"[a-z]*tion", "[a-z]*TiOn", ".*on", "o*on", "n*nn", "[^ ]*o n", "[]o]*]o",
                              "[^a-z]*N", "\xc4*\xe4\xe4", "t*t"};
    const std::string alphabet = std::string("tionTION ]\xc4\xe4") + "aa";
    std::mt19937 random(20261213);
    for (bool fold : {false, true}) {
        for (const char* text : patterns) {
            StarredLiteralSearch search;
            ASSERT_TRUE(search.Prepare(text, fold)) << text;
            re_pattern_buffer pattern{};
            char message[kRegexMessageSize];
            ASSERT_EQ(CompilePattern(&pattern, text, fold, message), nullptr) << text;
            re_registers registers{};
            for (int round = 0; round < 300; ++round) {
                std::string line(random() % 24, ' ');
                for (char& c : line)
                    c = alphabet[random() % alphabet.size()];
                for (std::size_t start = 0; start <= line.size(); ++start) {
                    auto length = static_cast<regoff_t>(line.size());
                    auto from = static_cast<regoff_t>(start);
                    regoff_t expected = re_search(&pattern, line.data(), length, from, length - from, &registers);
                    std::size_t end = 0;
                    long found = search.Search(line.data(), line.size(), start, end);
                    ASSERT_EQ(found, expected) << text << " fold " << fold << " in '" << line << "' from " << start;
                    if (expected >= 0) {
                        ASSERT_EQ(static_cast<regoff_t>(end), registers.end[0])
                            << text << " fold " << fold << " in '" << line << "' from " << start;
                    }
                }
            }
            FreePattern(&pattern, &registers);
        }
    }
}

}  // namespace
