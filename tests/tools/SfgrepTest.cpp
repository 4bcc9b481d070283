#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

using Args = std::vector<std::string>;

ProgramRun Sfgrep(const TempDir& dir, const Args& arguments)
{
    return RunProgram("sfgrep", arguments, dir.Path());
}

TEST(Sfgrep, WritesTheOutputListAndTheSummaryToStandardOutput)
{
    TempDir dir;
    dir.Write("notes.txt", "alpha\r\nthe Needle here\r\n\tneedle\r\n");
    dir.Write("sub/deep.txt", "needle\n");
    dir.Write("logo.bin", "\x01\x02");
    ProgramRun run = Sfgrep(dir, {"-S", "needle", "-O", "I", "-F", "*.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir / "notes.txt\n"
                       "2\tthe Needle here\n"
                       "3\t\tneedle\n"
                       "\n"
                       "----2 match(es) found in 1 file(s). 1 file(s) searched----\n");
    EXPECT_EQ(run.err, "");

    run = Sfgrep(dir, {"-Sneedle", "-P", dir / "sub", "-OUc", "-F", "*"});
    EXPECT_EQ(run.out, dir / "sub/deep.txt (ascii, Unix)\nneedle\n\n"
                           "----1 match(es) found in 1 file(s). 1 file(s) searched----\n");
}

TEST(Sfgrep, ExitStatusTellsFoundNothingFoundAndBadInput)
{
    TempDir dir;
    dir.Write("a.txt", "abc\n");
    struct Case {
        Args arguments;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {{"-S", "abc"}, 0, ""},
        {{"-S", "zzz"}, 1, ""},
        {{"-S", "abc", "-P", "missing;a.txt"}, 0, "sfgrep: The file-finder object could not find the path \"missing\"\n"},
        {{"-S", ""}, 2, "sfgrep: A null search string has been specified\n"},
        {{"-S", "a\\(", "-O", "W"}, 2,
         "sfgrep: RegEx function re_compile_pattern() could not compile the pattern buffer needed for the regular "
         "expression search mechanisms:\nUnmatched ( or \\(\n"},
        {{"-S", "abc", "-F", ""}, 2,
         "sfgrep: No file spec was specified. Click the Help button to see the relevant Help page. This will show you "
         "the best way to specify directories and file specs\n"},
        {{"-S"}, 2,
         "sfgrep: The command line arguments to sfgrep are invalid. The switch -S does not have any associated data/text\n"},
        {{"-S", "abc", "-X"}, 2, "sfgrep: Invalid switch (X) passed as a command line argument to sfgrep\n"},
        {{"-S", "abc", "-l", "1"}, 2, "sfgrep: Invalid switch (L) passed as a command line argument to sfgrep\n"},
        {{"-S", "abc", "-O", "Q"}, 0,
         "sfgrep: Invalid command line option ('Q') specified with the -o option. The allowed letters are: IiRrWwUuMmCcOo\n"},
    };
    for (const Case& c : cases) {
        ProgramRun run = Sfgrep(dir, c.arguments);
        std::string shown;
        for (const auto& a : c.arguments)
            shown += a + " ";
        EXPECT_EQ(run.status, c.status) << shown;
        EXPECT_EQ(run.err, c.error) << shown;
    }
}

TEST(Sfgrep, NamesWithBlanksQuotesAndSemicolonsInsideAFolder)
{
    TempDir dir;
    dir.Write("odd names/it's \"x\"; y.txt", "hit\n");
    ProgramRun run = Sfgrep(dir, {"-S", "hit", "-P", "odd names", "-F", "*"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), dir / "odd names/it's \"x\"; y.txt (ascii, Unix)");
}

TEST(Sfgrep, NeverColoursIntoAPipe)
{
    TempDir dir;
    dir.Write("a.txt", "abc\n");
    ProgramRun run = Sfgrep(dir, {"-S", "b"});
    EXPECT_EQ(run.out.find('\033'), std::string::npos);
}

}  // namespace
