// The thread that runs the library's calls for a caller that must be able to give up on them:
// the lines of a batch get the matches a search on the caller's own thread finds, and a line
// on which the library does not return leaves the lines before it finished.
#include <gtest/gtest.h>

#include <regex.h>

#include <chrono>
#include <string>
#include <vector>

#include "search/LineMatchFinder.h"
#include "search/RegexCallThread.h"
#include "search/RegexPattern.h"

namespace {

struct Compiled {
    explicit Compiled(const char* text)
    {
        char message[kRegexMessageSize];
        EXPECT_EQ(CompilePattern(&pattern, text, false, message), nullptr) << text;
    }
    ~Compiled() { FreePattern(&pattern, &registers); }
    re_pattern_buffer pattern{};
    re_registers registers{};
};

// The matches of a line found on the calling thread.
std::vector<MatchRange> MatchesHere(Compiled& compiled, const LineMatchRules& rules, const std::string& line,
                                    std::vector<MatchRange>& groups)
{
    auto call = [&](std::size_t from, bool anchored, re_registers* places) {
        const auto size = static_cast<regoff_t>(line.size());
        const auto start = static_cast<regoff_t>(from);
        return anchored ? re_match(&compiled.pattern, line.data(), size, start, places)
                        : re_search(&compiled.pattern, line.data(), size, start, size - start, places);
    };
    auto search = [&](std::size_t start, std::size_t& s, std::size_t& e) {
        return SearchThroughLibrary(call, compiled.registers, start, s, e);
    };
    auto keep = [&](std::size_t at) { KeepGroupsThroughLibrary(call, compiled.registers, at, groups); };
    std::vector<MatchRange> ranges;
    int matches = 0;
    EXPECT_TRUE(FindLineMatches(rules, line.data(), line.size(), false, 0, 0, search,
                                [](std::size_t) { return true; }, keep, ranges, matches));
    return ranges;
}

TEST(RegexCallThread, ABatchFindsWhatTheCallersThreadFinds)
{
    const std::vector<std::string> lines = {"foo bar foofoo", "", "no match here", "a foo", "xfoo foox foo",
                                            "barbar", std::string(5000, 'f') + "oo"};
    struct Case {
        const char* pattern;
        bool wholeWord;
        bool places;
        bool groups;
    };
    const Case cases[] = {
        {"fo*", false, false, false},
        {"\\<foo", true, false, false},
        {"\\(ba\\)r", false, false, true},
        {"o*", false, true, false},  // empty matches, as places and as characters
        {"o*", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        LineMatchRules rules;
        rules.wholeWord = c.wholeWord;
        rules.emptyMatchesArePlaces = c.places;
        rules.keepGroups = c.groups;
        Compiled here(c.pattern);
        Compiled there(c.pattern);
        TRegexCallThread thread;
        TLineBatch& batch = thread.Lines();
        for (const std::string& line : lines)
            batch.Add(line);
        std::size_t first = 0;
        while (first < lines.size()) {
            std::size_t done = 0;
            ASSERT_TRUE(thread.MatchLines(there.pattern, there.registers, false, rules, first, false,
                                          [](std::int64_t) { return true; }, done));
            ASSERT_GT(done, first);
            first = done;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::vector<MatchRange> groups;
            const std::vector<MatchRange> expected = MatchesHere(here, rules, lines[i], groups);
            EXPECT_EQ(batch.found[i].ranges, expected) << "line " << i;
            EXPECT_EQ(batch.found[i].matches, static_cast<int>(expected.size()));
            EXPECT_EQ(batch.found[i].groups, groups) << "line " << i;
        }
        // The pattern came back, and the next batch reuses the thread.
        EXPECT_NE(there.pattern.buffer, nullptr);
    }
}

// A back-reference pattern the library takes minutes to decide on the third line.
TEST(RegexCallThread, GivingUpOnALineLeavesTheLinesBeforeItFinished)
{
    Compiled compiled("\\(.*\\)*\\1\\1x");
    TRegexCallThread thread;
    TLineBatch& batch = thread.Lines();
    batch.Add("xaaxaax");
    batch.Add("y");
    batch.Add("x" + std::string(3000, 'a'));
    batch.Add("aax");
    std::size_t done = 0;
    int asked = 0;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(thread.MatchLines(compiled.pattern, compiled.registers, false, LineMatchRules{}, 0, false,
                                   [&](std::int64_t waited) {
                                       ++asked;
                                       EXPECT_LT(waited, 5000);  // the time of the line, not of the batch
                                       return waited < 100;
                                   },
                                   done));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_GT(asked, 0);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(batch.found[0].matches, 1);
    EXPECT_EQ(batch.found[1].matches, 0);
    // The thread took the pattern with it.
    EXPECT_EQ(compiled.pattern.buffer, nullptr);
}

}  // namespace
