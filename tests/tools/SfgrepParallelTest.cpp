// sfgrep on several threads: the same bytes and exit status as on one, and a line the regular
// expression library does not decide in time is given up while the run goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "SearchTree.h"
#include "SfgrepRun.h"
#include "TempDir.h"

namespace {

TEST(SfgrepParallel, ManyThreadsWriteTheBytesAndStatusOfOne)
{
    TempDir dir;
    SearchTree tree = WriteSearchTree(dir, "tree", 3);
    struct Case {
        const char* text;
        const char* options;
    };
    const Case cases[] = {
        {"needle", "C"},       {"needle", "CI"},          {"needle", "CR"},       {"needle", "CIRU"},
        {"needle", "CM"},      {"needle", "CO"},          {"NEEDLE", "COI"},      {"nothing at all", "C"},
        {"ne*dle\\|hay\\>", "CW"}, {"^needle\\|stack$", "CWI"}, {"\\(e\\)\\1", "CWM"}, {"n[aeiou]+dle", "CWR"},
        {"needle", ""},        {"needle\\|stack", "CWI"},
    };
    for (const Case& c : cases) {
        SfgrepArgs arguments{"-S", c.text, "-P", tree.root + ";" + tree.gone, "-O", c.options};
        SfgrepArgs one = arguments, four = arguments;
        one.insert(one.end(), {"-j", "1"});
        four.insert(four.end(), {"-j4"});
        ProgramRun single = Sfgrep(dir, one);
        ProgramRun many = Sfgrep(dir, four);
        const std::string shown = std::string(c.text) + " -O " + c.options;
        EXPECT_GT(single.out.size(), 40u) << shown;
        EXPECT_TRUE(many.out == single.out) << shown;
        EXPECT_EQ(many.err, single.err) << shown;
        EXPECT_EQ(many.status, single.status) << shown;
        // The link to a file that is gone makes every run end with 2.
        EXPECT_EQ(single.status, 2) << shown;
    }
}

TEST(SfgrepParallel, ThreadsSwitchTakesANumberInRange)
{
    TempDir dir;
    dir.Write("a.txt", "needle\n");
    for (const char* bad : {"0", "x", "2x", "100000"}) {
        ProgramRun run = Sfgrep(dir, {"-S", "needle", "-j", bad});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_EQ(run.err, "sfgrep: -j takes a number of threads from 1 to 1024, not \"" + std::string(bad) + "\"\n");
    }
    ProgramRun run = Sfgrep(dir, {"-S", "needle", "-T", "0"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "sfgrep: -T takes a number of seconds from 0.001 to 86400, not \"0\"\n");
    // A search text that looks like the switch is the search text.
    run = Sfgrep(dir, {"-S", "-j", "-j", "2"});
    EXPECT_EQ(run.status, 1);
}

TEST(SfgrepParallel, ALineTheLibraryDoesNotDecideInTimeIsReportedAndTheRunGoesOn)
{
    TempDir dir;
    // The library takes minutes over the second line: every string a match must hold is there.
    dir.Write("a/slow.txt", "one\nx" + std::string(3000, 'a') + "\nx\n");
    dir.Write("b/next.txt", "x marks\n");
    for (const char* threads : {"1", "3"}) {
        const auto start = std::chrono::steady_clock::now();
        ProgramRun run = Sfgrep(dir, {"-S", "\\(.*\\)*\\1\\1x", "-O", "WC", "-T", "0.3", "-j", threads});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "*** \"" + dir / "a/slow.txt" + "\": the regular expression took too long on line 2 ***\n" +
                               dir / "b/next.txt (ascii, Unix)\n1\tx marks\n\n"
                               "----1 match(es) found in 1 file(s). 2 file(s) searched----\n");
        EXPECT_EQ(run.err, "");
    }
}

// The library compiles "^a*+++++" for minutes and overflows its stack on groups nested thirty
// thousand deep: such a pattern is refused with the words of a failed compile, nothing is read or
// rewritten, and the exit status is 2.
TEST(SfgrepParallel, APatternTheLibraryCannotCompileInTimeOrAtAllIsRefused)
{
    TempDir dir;
    const std::string path = dir.Write("a.txt", "aaa\n");
    std::string deep;
    for (int i = 0; i < 30000; ++i)
        deep += "\\(";
    deep += "a";
    for (int i = 0; i < 30000; ++i)
        deep += "\\)";
    const std::string refused = "sfgrep: RegEx function re_compile_pattern() could not compile the pattern buffer "
                                "needed for the regular expression search mechanisms:\n";
    struct Case {
        std::string text;
        SfgrepArgs more;
        const char* reason;
        const char* limit;  // seconds; the overflow takes a sanitizer build a while to reach
    };
    const Case cases[] = {
        {"^a*+++++", {}, "The regular expression took too long to compile", "0.3"},
        {"\\(\\(\\(\\(\\(\\(^\\)*\\)+\\)+\\)+\\)+\\)+", {"-j", "1"}, "The regular expression took too long to compile", "0.3"},
        {"^a*+++++", {"-R", "b"}, "The regular expression took too long to compile", "0.3"},
        {deep, {}, "Regular expression too big", "8"},
    };
    for (const Case& c : cases) {
        SfgrepArgs arguments{"-S", c.text, "-O", "W", "-T", c.limit};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const auto start = std::chrono::steady_clock::now();
        ProgramRun run = Sfgrep(dir, arguments);
        const std::string shown = c.text.substr(0, 40);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << shown;
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out.rfind("----0 match(es) found in 0 file(s)", 0), 0u) << shown << "\n" << run.out;
        // A sanitizer build may also tell of the stack it caught overflowing.
        EXPECT_NE(run.err.find(refused + c.reason + "\n"), std::string::npos) << shown << "\n" << run.err;
        EXPECT_EQ(ReadFileBytes(path), "aaa\n");
    }
}

}  // namespace
