#include <gtest/gtest.h>

#include <string>

#include "SfgrepRun.h"
#include "TempDir.h"

namespace {

// The matching lines of a regular-expression search, as sfgrep lists them (numbers off).
std::string MatchingLines(const TempDir& dir, const std::string& pattern)
{
    ProgramRun run = Sfgrep(dir, {"-S", pattern, "-O", "WU", "-F", "text.txt"});
    EXPECT_EQ(run.err, "") << pattern;
    std::string lines;
    std::size_t start = run.out.find('\n') + 1;  // after the file's location line
    for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos && end > start; start = end + 1)
        lines += run.out.substr(start, end - start) + "|";
    return lines;
}

// Bracket forms the library accepts, and back-references, find every line that the library
// itself matches: the strings that a pattern requires, which let lines be passed over unread,
// must be strings that every match really holds.
TEST(SfgrepRegex, FindsWhatTheLibraryMatchesWhateverTheBracketsAndGroups)
{
    TempDir dir;
    dir.Write("text.txt", "a\nx]y\nbc\n]y\n:]\nababx\nabx\nab\n"
                          + std::string(20000, 'z') + "\n");
    const std::pair<const char*, const char*> cases[] = {
        {"[[.a.]]", "a|ababx|abx|ab|"},
        {"[[=a=]]", "a|ababx|abx|ab|"},
        {"x[[.].]]y", "x]y|"},
        {"[[=]=]x]y", "x]y|]y|"},
        {"[[:alpha:]]", ":]|"},             // no character classes: a list, then "]"
        {"\\(ab\\)\\1x", "ababx|"},
        {"\\(a\\|q\\)b\\1*x", "ababx|abx|"},
    };
    for (const auto& [pattern, lines] : cases)
        EXPECT_EQ(MatchingLines(dir, pattern), lines) << pattern;
}

}  // namespace
