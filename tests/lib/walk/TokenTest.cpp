#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MessageRecorder.h"
#include "walk/Token.h"

namespace {

// Every token of `line`, taken one after the other.
std::vector<std::string> NextTokens(TToken& splitter, const std::string& line)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    splitter.SetSource(text.data(), true);
    std::vector<std::string> tokens;
    while (const char* token = splitter.getToken())
        tokens.push_back(token);
    return tokens;
}

TEST(Token, SplitsLinesOneTokenAfterTheOther)
{
    MessageRecorder boxes;
    const struct {
        char delimiter;
        char quote;
        bool strip;
        bool trim;
        std::string line;
        std::vector<std::string> tokens;
    } cases[] = {
        {';', 0, false, true, " /src/a ; /src/b;", {"/src/a", "/src/b"}},
        {';', 0, false, true, "a;;b", {"a", "", "b"}},
        {';', 0, false, true, "a; \t ;b", {"a", "", "b"}},
        {';', 0, false, false, " a ; b", {" a ", " b"}},
        {';', 0, false, true, ";", {""}},
        {';', 0, false, true, "", {}},
        {';', 0, false, true, "a;b\n", {"a", "b"}},
        {';', 0, false, true, "a;b\nc;d", {"a", "b"}},
        {';', 0, false, true, "a\r\n", {"a"}},
        {';', '"', false, true, "\"x;y\";z", {"\"x;y\"", "z"}},
        {';', '"', true, true, " \"x;y\" ; z", {"x;y", "z"}},
        {';', '"', true, true, "pre\"x;y\"", {"pre\"x;y"}},
        {';', '"', true, true, "\"open;end", {"open;end"}},
        {';', ' ', false, true, "a b;c", {"a b", "c"}},  // a blank is no quote character
        {'\t', 0, false, true, "a\t\t b ", {"a", "", "b"}},
        {';', 0, false, true, "caf\xC3\xA9 \xA0;x", {"caf\xC3\xA9 \xA0", "x"}},  // 0xA0 is no white space
    };
    for (const auto& c : cases) {
        TToken splitter(c.delimiter, c.quote, c.strip, 0, nullptr, c.trim);
        EXPECT_EQ(NextTokens(splitter, c.line), c.tokens) << "'" << c.line << "'";
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(Token, GetTokenCutsTheSourceInPlaceWhileCopyTokenLeavesItIntact)
{
    MessageRecorder boxes;
    char line[] = "a;b;c";
    TToken splitter(';', 0, false, 0, line, true);
    EXPECT_STREQ(splitter.getToken(1), "b");
    EXPECT_STREQ(line, "a;b");
    EXPECT_STREQ(splitter.getToken(2), "c");
    EXPECT_STREQ(splitter.getToken(0), "a");
    // The line now ends after "a": token 2 can no longer be found.
    EXPECT_EQ(splitter.getToken(2), nullptr);
    EXPECT_EQ(boxes.Count(), 1u);

    char intact[] = "a;b;c";
    char buffer[8];
    EXPECT_STREQ(splitter.CopyToken(buffer, sizeof buffer, 2, intact), "c");
    EXPECT_STREQ(splitter.CopyToken(buffer, sizeof buffer, 0), "a");
    EXPECT_STREQ(splitter.CopyToken(buffer, sizeof buffer, 2), "c");
    EXPECT_EQ(splitter.CopyToken(buffer, sizeof buffer), nullptr);  // after "c" nothing is left
    EXPECT_STREQ(buffer, "");
    EXPECT_STREQ(intact, "a;b;c");

    // A copy that does not fit is refused, with as much as fits in the buffer.
    char longLine[] = "abcdef;x";
    char small[4];
    EXPECT_EQ(splitter.CopyToken(small, sizeof small, 0, longLine), nullptr);
    EXPECT_STREQ(small, "abc");
    EXPECT_STREQ(splitter.CopyToken(small, sizeof small, 1), "x");
}

TEST(Token, AnExplicitIndexFindsAnEmptyLastTokenButNothingBeyond)
{
    MessageRecorder boxes;
    char withDelimiter[] = "a;";
    TToken splitter(';', 0, false, 0, withDelimiter, true);
    EXPECT_STREQ(splitter.getToken(1), "");
    EXPECT_EQ(boxes.Count(), 0u);

    char withoutDelimiter[] = "a";
    EXPECT_EQ(splitter.getToken(1, withoutDelimiter), nullptr);
    EXPECT_EQ(boxes.Count(), 1u);
}

// Asking for the tokens by index one after the other gives what a fresh splitter gives for each
// index: an empty last token after a final delimiter comes once, and then nothing.
TEST(Token, IndexAfterTheLastTokenFindsNothingWhateverWasAskedBefore)
{
    MessageRecorder boxes;
    const struct {
        char quote;
        const char* line;
    } cases[] = {{0, "a;b;"}, {'"', " \"x;"}, {0, ";"}, {0, "a;;"}, {'"', "\"a\";\"b;"}};
    for (const auto& c : cases) {
        std::string line = c.line;
        TToken walking(';', c.quote, false, 0, nullptr, true);
        walking.SetSource(line.c_str());
        for (int i = 0; i < 6; ++i) {
            char walked[16];
            char fresh[16];
            TToken once(';', c.quote, false, 0, nullptr, true);
            once.SetSource(line.c_str());
            const char* expected = once.CopyToken(fresh, sizeof fresh, i);
            const char* got = walking.CopyToken(walked, sizeof walked, i);
            ASSERT_EQ(got == nullptr, expected == nullptr) << "'" << c.line << "' index " << i;
            if (got) {
                EXPECT_STREQ(walked, fresh) << "'" << c.line << "' index " << i;
            }
        }
    }
    EXPECT_GT(boxes.Count(), 0u);
}

TEST(Token, EachRefusalIsShownAndTheSplitterStaysUsable)
{
    MessageRecorder boxes;
    char line[] = "a;b;c;d";
    char buffer[8];
    TToken limited(';', 0, false, 3, line, true);
    EXPECT_STREQ(limited.CopyToken(buffer, sizeof buffer), "a");
    EXPECT_STREQ(limited.CopyToken(buffer, sizeof buffer), "b");
    EXPECT_STREQ(limited.CopyToken(buffer, sizeof buffer), "c");
    EXPECT_EQ(limited.getToken(), nullptr);
    EXPECT_EQ(limited.getToken(5), nullptr);

    char three[] = "a;b;c";
    TToken unlimited(';', 0, false, 0, three, true);
    EXPECT_EQ(unlimited.getToken(5), nullptr);
    EXPECT_EQ(unlimited.getToken(), nullptr);  // the failed search went to the end of the line
    EXPECT_STREQ(unlimited.getToken(2), "c");
    EXPECT_STREQ(unlimited.getToken(0), "a");

    std::vector<std::string> expected = {
        "Maximum no of tokens expected for the line has been exceeded (max is 3). Line starts with:\na;b;c;d",
        "Token index (5) supplied to the getToken() method was too big. Maximum is 2 (zero-based)",
        "The token extraction object was passed a zero-based index of 5 by the application. This is more than the "
        "number of tokens in the main source string:-\n\na;b;c\n",
    };
    EXPECT_EQ(boxes.Texts(), expected);
    for (const MessageRequest& box : boxes.messages)
        EXPECT_EQ(box.caption, "Sifton");

    // A long line is shown by its start, so that the message still fits its box.
    std::string longLine = std::string(3000, 'x') + ";y";
    boxes.Clear();
    limited.SetSource(longLine.c_str());
    EXPECT_EQ(limited.getToken(9), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text.rfind("Token index (9) supplied", 0), 0u);
    boxes.Clear();
    EXPECT_EQ(limited.getToken(2, nullptr, 10), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text.rfind("The token extraction object was passed a zero-based index of 2", 0), 0u);
}

TEST(Token, SetSourceWithACopyKeepsTheCallersTextAndRewinds)
{
    std::string caller = "one;two";
    TToken splitter;
    splitter.SetSource(caller.c_str());
    EXPECT_TRUE(splitter.ownsSource);
    EXPECT_STREQ(splitter.getToken(), "one");
    EXPECT_STREQ(splitter.getToken(), "two");
    EXPECT_EQ(splitter.getToken(), nullptr);
    EXPECT_EQ(caller, "one;two");

    char borrowed[] = "x;y";
    splitter.SetSource(borrowed, false);  // the owned copy goes
    EXPECT_FALSE(splitter.ownsSource);
    EXPECT_STREQ(splitter.getToken(), "x");
    splitter.SetSource(borrowed, false);  // the same text again: back to the start
    EXPECT_EQ(splitter.taken, 0);
    EXPECT_STREQ(splitter.getToken(), "x");  // cut in place by the first pass
    EXPECT_EQ(splitter.getToken(), nullptr);

    TToken empty;
    EXPECT_EQ(empty.getToken(), nullptr);  // no source at all: refused without a message
}

}  // namespace
