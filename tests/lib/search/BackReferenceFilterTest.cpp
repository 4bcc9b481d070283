// The first question asked of a line for a back-reference pattern: it may wrongly say "may
// match", never wrongly "cannot match". Checked against the library's own answer for the
// pattern itself.
#include <gtest/gtest.h>

#include <cstring>
#include <regex.h>
#include <string>

#include "search/BackReferenceFilter.h"
#include "search/RegexPattern.h"

namespace {

struct Case {
    const char* pattern;
    const char* line;
    bool foldCase;
    bool filterPasses;  // what the filter answers; a line the pattern matches must pass
};

TEST(BackReferenceFilter, PassesEveryLineThePatternMatchesAndStopsOthers)
{
    const Case cases[] = {
        {"#define \\([A-Z_]*\\) \\1$", "#define FOO FOO", false, true},
        {"#define \\([A-Z_]*\\) \\1$", "#define FOO BAR", false, true},      // the wider form matches
        {"#define \\([A-Z_]*\\) \\1$", "#define foo(x) x", false, false},
        {"#define \\([A-Z_]*\\) \\1$", "#define FOO 1", false, false},   // \1 takes what [A-Z_]* can
        {"\\(ab\\)\\1x", "abcdx", false, false},
        // A group that asserts something, or refers back itself, stands for any text.
        {"\\(^a\\)\\1", "aa", false, true},
        {"\\(\\<a\\)\\1", "aa", false, true},
        {"\\(a$\\)\\1", "aa", false, true},
        {"\\(a\\)\\(b\\1\\)\\2", "ababa", false, true},
        {"\\(a\\)\\(b\\1\\)\\2", "abbb", false, false},
        {"\\([0-9^]\\)\\1", "^^", false, true},              // "^" inside a bracket is a character
        {"\\(ab\\)\\1x", "ab x", false, false},
        {"\\(ab\\)\\1x", "abab", false, false},
        {"\\(a\\)\\1", "AA", true, true},
        {"\\(a\\)\\1", "bb", true, false},
        {"[\\1]\\(q\\)\\1", "1qq", false, true},           // "\1" inside a bracket is two characters
        {"[\\1]\\(q\\)\\1", "zqq", false, false},
        {"\\([]x]\\)\\1", "]]", false, true},            // "]" first in a list
        {"\\(x\\)\\1*y", "xy", false, true},              // a repeated reference may be absent
        {"\\`\\(a\\)\\1", "aa", false, true},
        {"\\`\\(a\\)\\1", "baa", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.line);
        BackReferenceFilter filter;
        ASSERT_TRUE(filter.Prepare(c.pattern, c.foldCase));
        re_pattern_buffer pattern{};
        char message[kRegexMessageSize];
        ASSERT_EQ(CompilePattern(&pattern, c.pattern, c.foldCase, message), nullptr);
        const std::size_t length = std::strlen(c.line);
        const bool matches = re_search(&pattern, c.line, static_cast<regoff_t>(length), 0,
                                       static_cast<regoff_t>(length), nullptr) >= 0;
        FreePattern(&pattern, nullptr);
        const bool passes = filter.MayMatch(c.line, length, 0);
        EXPECT_EQ(passes, c.filterPasses);
        if (matches) {
            EXPECT_TRUE(passes) << "the filter stopped a line that matches";
        }
    }
}

TEST(BackReferenceFilter, IsOnlyMadeForPatternsThatReferBack)
{
    BackReferenceFilter filter;
    EXPECT_FALSE(filter.Prepare("a\\(b\\)c", false));
    EXPECT_TRUE(filter.MayMatch("zzz", 3, 0));
    EXPECT_FALSE(filter.Prepare("\\(a\\)\\1[", false)) << "a bracket that does not close";
}

}  // namespace
