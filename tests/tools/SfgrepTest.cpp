/*
 * Runs the built sfgrep program and checks what a caller can see: exit status, standard output and
 * standard error, mostly as exact text. The tests build small trees in a TempDir of their own and
 * pass switches to a run in that folder, so relative paths in the arguments resolve there.
 * Expected location lines are built from the folder's full path, because that is how the program
 * prints them. Tests with tables join a case's arguments into one string, which names the failing
 * case in the message.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "RunProgram.h"
#include "SfgrepRun.h"
#include "run/SearchOptions.h"
#include "TempDir.h"

namespace {

using Args = SfgrepArgs;

TEST(Sfgrep, WritesTheOutputListAndTheSummaryToStandardOutput)
{
    TempDir dir;
    dir.Write("notes.txt", "alpha\r\nthe Needle here\r\n\tneedle\r\n");
    dir.Write("sub/deep.txt", "needle\n");
    dir.Write("logo.bin", "\x01\x02");
    // Both spellings, "Needle" and "needle", count here. One file is searched: logo.bin does not
    // fit the spec, and sub/deep.txt is not reached because the letter C is missing.
    ProgramRun run = Sfgrep(dir, {"-S", "needle", "-O", "I", "-F", "*.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir / "notes.txt\n"
                       "2\tthe Needle here\n"
                       "3\t\tneedle\n"
                       "\n"
                       "----2 match(es) found in 1 file(s). 1 file(s) searched----\n");
    EXPECT_EQ(run.err, "");

    // A value may be joined to its switch, and option letters may be run together in either case.
    // U leaves the line number off, so the line is printed without "1" and a tab.
    run = Sfgrep(dir, {"-Sneedle", "-P", dir / "sub", "-OUc", "-F", "*"});
    EXPECT_EQ(run.out, dir / "sub/deep.txt (ascii, Unix)\nneedle\n\n"
                           "----1 match(es) found in 1 file(s). 1 file(s) searched----\n");
}

// A search text beyond ASCII finds its characters in each file's own encoding, and every line
// is shown in UTF-8 whatever its file holds.
TEST(Sfgrep, TextBeyondAsciiIsFoundInEveryEncodingAndShownInUtf8)
{
    TempDir dir;
    // The byte E9 comes after 134 plain bytes, and the file is still reported as ascii.
    dir.Write("latin.txt", std::string(130, '-') + "\ncaf\xE9 noir\n");
    dir.Write("utf8.txt", "Caf\xC3\xA9 au lait\n");
    // FF FE is the byte order mark of little-endian UTF-16. The characters that follow are
    // Latin-1, whose values equal their Unicode code points, so adding a zero high byte is the
    // whole conversion: E9 becomes E9 00.
    std::string wide = "\xFF\xFE";
    for (char c : std::string("caf\xE9 cr\xE8me\n"))
        wide += std::string(1, c) + '\0';
    dir.Write("wide.txt", wide);
    ProgramRun run = Sfgrep(dir, {"-S", "caf\xC3\xA9", "-O", "I"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir / "latin.txt (ascii, Unix)\n2\tcaf\xC3\xA9 noir\n" + dir / "utf8.txt (Unix, UTF-8)\n"
                           "1\tCaf\xC3\xA9 au lait\n" + dir / "wide.txt (Unix, Unicode, little-endian, with Byte Order Mark)\n"
                           "1\tcaf\xC3\xA9 cr\xC3\xA8me\n\n"
                           "----3 match(es) found in 3 file(s). 3 file(s) searched----\n");
    EXPECT_EQ(run.err, "");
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
    // Status 1 comes with no message. A wrong option letter is the exception among the bad inputs:
    // it is reported, but the search goes on and its result sets the status. The switch "-l" is
    // reported as L, so switches are named in capitals. A start path that is missing gives 2 even
    // though a.txt beside it has a match.
    const Case cases[] = {
        {{"-S", "abc"}, 0, ""},
        {{"-S", "zzz"}, 1, ""},
        {{"-S", "abc", "-P", "missing;a.txt"}, 2, "sfgrep: The file-finder object could not find the path \"missing\"\n"},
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

// The arguments of an example line "  sfgrep ARG ...", with double quotes taken off.
Args ExampleArguments(const std::string& line)
{
    Args arguments;
    std::string current;
    bool inQuotes = false;
    // True once an argument has begun, even if it has no characters yet. That way "" gives an
    // empty argument, while several blanks in a row give none.
    bool any = false;
    // The 6 is the length of "sfgrep", which the line must contain; the pattern used by the caller
    // sees to that. The blank after the name adds no argument.
    for (char c : line.substr(line.find("sfgrep") + 6)) {
        // Quotes are dropped and only switch the state, so -S "int open" gives the two arguments
        // -S and int open. There is no escape for a quote inside quotes.
        if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if (c == ' ' && !inQuotes) {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    // The last argument has no blank after it to end it.
    if (any)
        arguments.push_back(current);
    return arguments;
}

TEST(Sfgrep, HelpNamesEverySwitchOptionLetterAndExitStatusAndItsExamplesRun)
{
    TempDir dir;
    ProgramRun help = Sfgrep(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    ProgramRun question = Sfgrep(dir, {"-?"});
    EXPECT_EQ(question.status, 0);
    EXPECT_EQ(question.out, help.out);
    const std::string& usage = help.out;
    ASSERT_EQ(usage.rfind("usage: sfgrep ", 0), 0u) << usage;

    for (const char* item : {"  -S TEXT ", "  -P PATHS ", "  -F SPECS ", "  -O LETTERS ", "  --help, -? ", "  --version ",
                             "\n  0  ", "\n  1  ", "\n  2  a file or folder could not be read or searched"})
        EXPECT_NE(usage.find(item), std::string::npos) << item;
    // The letters stand in pairs, and a step of two looks up the first of each pair. The string
    // must have an even length, or the step would jump over its end.
    for (const char* letter = kOptionLetters; *letter; letter += 2)
        EXPECT_NE(usage.find(std::string("\n  ") + *letter + "  "), std::string::npos) << *letter;

    // Each example runs as written in a tree it fits.
    dir.Write("src/a.cpp", "the Needle\n");
    dir.Write("include/a.h", "needle\n");
    dir.Write("b.c", "int open(void);\n");
    dir.Write("notes/todo.txt", "TODO: more\n");
    std::size_t examples = usage.find("\nExamples:\n");
    ASSERT_NE(examples, std::string::npos);
    // The line end is left unconsumed, so it can serve as the leading line break of the next
    // example.
    std::regex exampleLine("\n  (sfgrep [^\n]*)");
    const std::string readme = ReadFileBytes(std::string(SIFTON_SOURCE_DIR) + "/README.md");
    int count = 0;
    // The search starts at the heading, which keeps similar lines earlier in the help from being
    // run.
    for (auto it = std::sregex_iterator(usage.begin() + static_cast<long>(examples), usage.end(), exampleLine);
         it != std::sregex_iterator(); ++it) {
        // Status 0 needs a match, so a new example also needs a fitting file in the tree above.
        ProgramRun run = Sfgrep(dir, ExampleArguments((*it)[1]));
        EXPECT_EQ(run.status, 0) << (*it)[1] << "\n" << run.err;
        EXPECT_EQ(run.err, "") << (*it)[1];
        EXPECT_NE(readme.find("\n    " + (*it)[1].str() + "\n"), std::string::npos) << "README lacks " << (*it)[1];
        ++count;
    }
    // Without a fixed count, a pattern that matched nothing would let the loop pass unnoticed.
    // Adding or removing an example means changing this number.
    EXPECT_EQ(count, 5);
}

TEST(Sfgrep, WithoutArgumentsTheUsageGoesToStandardErrorAndVersionToStandardOutput)
{
    TempDir dir;
    ProgramRun help = Sfgrep(dir, {"--help"});
    ProgramRun bare = Sfgrep(dir, {});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err, help.out);

    ProgramRun version = Sfgrep(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("sfgrep [0-9]+(\\.[0-9]+)+\n"))) << version.out;

    // After a switch that takes a value, "--help" is that value: here the search text.
    dir.Write("a.txt", "try --help\n");
    ProgramRun search = Sfgrep(dir, {"-S", "--help", "-O", "U"});
    EXPECT_EQ(search.status, 0);
    EXPECT_EQ(search.out, dir / "a.txt (ascii, Unix)\ntry --help\n\n"
                              "----1 match(es) found in 1 file(s). 1 file(s) searched----\n");
}

TEST(Sfgrep, AFileOrFolderThatCouldNotBeReadMakesTheExitStatus2EvenWithMatches)
{
    TempDir dir;
    dir.Write("a.txt", "abc\n");
    // A link to nothing fails to open for the superuser too, unlike a file without read
    // permission.
    ASSERT_EQ(symlink("nowhere", (dir / "dangling.lnk").c_str()), 0);
    // A plain open of a pipe that nobody writes to would wait forever, so the case with this file
    // also shows that the run comes back.
    ASSERT_EQ(mkfifo((dir / "pipe.fifo").c_str(), 0600), 0);
    struct Case {
        Args arguments;
        int status;
    };
    // An error outweighs the result of the search: a.txt matches in the third and fourth cases,
    // yet the status is 2.
    const Case cases[] = {
        {{"-S", "abc", "-F", "a.txt"}, 0},
        {{"-S", "zzz", "-F", "a.txt"}, 1},
        {{"-S", "abc", "-F", "a.txt;*.lnk"}, 2},  // cannot be opened
        {{"-S", "abc", "-F", "a.txt;*.fifo"}, 2},  // its format cannot be examined
        {{"-S", "abc", "-F", "*.lnk", "-O", "O"}, 2},  // the text seek cannot open it
        {{"-S", "zzz", "-P", "missing"}, 2},
    };
    for (const Case& c : cases) {
        ProgramRun run = Sfgrep(dir, c.arguments);
        std::string shown;
        for (const auto& a : c.arguments)
            shown += a + " ";
        EXPECT_EQ(run.status, c.status) << shown << run.err;
    }
    if (geteuid() != 0) {  // the superuser reads every folder
        dir.Write("locked/b.txt", "abc\n");
        ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
        ProgramRun run = Sfgrep(dir, {"-S", "abc", "-F", "*.txt", "-O", "C"});
        // Permission is given back before the check, so that the folder can be emptied and removed
        // afterwards.
        chmod((dir / "locked").c_str(), 0700);
        EXPECT_EQ(run.status, 2) << run.out;
    }
}

TEST(Sfgrep, FilesComeInNameOrderAndEachIsSearchedOnceHoweverManyStartPathsReachIt)
{
    TempDir dir;
    for (const char* name : {"src/b.txt", "src/A.txt", "src/_c.txt", "src/sub/x.txt", "src/Sub2/y.txt"})
        dir.Write(name, "hit\n");
    // Case is ignored in the order, and "_" sorts after the letters, as it does when names are
    // compared in capitals. A folder's own files come before its subfolders. In the last case
    // sub/x.txt is listed under the first start path and not repeated under the second.
    const struct {
        std::string paths;
        const char* options;
        std::vector<std::string> files;
    } cases[] = {
        {"src", "", {"src/A.txt", "src/b.txt", "src/_c.txt"}},
        {"src", "C", {"src/A.txt", "src/b.txt", "src/_c.txt", "src/sub/x.txt", "src/Sub2/y.txt"}},
        {"src;src/b.txt;src/", "", {"src/A.txt", "src/b.txt", "src/_c.txt"}},
        {"src/sub;src", "C", {"src/sub/x.txt", "src/A.txt", "src/b.txt", "src/_c.txt", "src/Sub2/y.txt"}},
    };
    for (const auto& c : cases) {
        Args arguments = {"-S", "hit", "-F", "*.txt", "-P", c.paths};
        if (*c.options)
            arguments.insert(arguments.end(), {"-O", c.options});
        ProgramRun run = Sfgrep(dir, arguments);
        // The location lines in the order listed, then the summary.
        std::vector<std::string> files;
        std::string summary;
        std::size_t start = 0;
        for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = run.out.substr(start, end - start);
            // Cuts the folder and the format off. With the folder /t/d, the line "/t/d/src/b.txt
            // (ascii, Unix)" is cut from position 5 for 14 - 4 - 1 = 9 characters, which gives
            // src/b.txt. Lines with a hit start with neither prefix and are passed over.
            if (line.rfind(dir.Path(), 0) == 0)
                files.push_back(line.substr(dir.Path().size() + 1, line.find(" (") - dir.Path().size() - 1));
            else if (line.rfind("----", 0) == 0)
                summary = line;
        }
        // Each file holds one hit, so one number serves for matches, files with matches and files
        // searched.
        const int n = static_cast<int>(c.files.size());
        EXPECT_EQ(files, c.files) << c.paths << " " << c.options;
        EXPECT_EQ(summary, "----" + std::to_string(n) + " match(es) found in " + std::to_string(n) + " file(s). " +
                               std::to_string(n) + " file(s) searched----")
            << c.paths;
        EXPECT_EQ(run.status, 0);
    }
}

TEST(Sfgrep, NamesWithBlanksQuotesAndSemicolonsInsideAFolder)
{
    TempDir dir;
    dir.Write("odd names/it's \"x\"; y.txt", "hit\n");
    // A semicolon separates paths in -P, so this file is reached through its folder instead of by
    // name.
    ProgramRun run = Sfgrep(dir, {"-S", "hit", "-P", "odd names", "-F", "*"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), dir / "odd names/it's \"x\"; y.txt (ascii, Unix)");
}

// As grep does: output that cannot be written is an error, with the system's description.
TEST(Sfgrep, AFailedWriteToStandardOutputIsReportedWithStatus2)
{
    TempDir dir;
    dir.Write("a.txt", "abc\n");
    dir.Write("many.txt", std::string(200000, 'x') + "\nabc\n");
    for (const char* spec : {"a.txt", "*"}) {
        // Every write to /dev/full fails as if the disk were full. The exact comparison below also
        // shows that the error is reported once, however much was searched.
        ProgramRun run = RunProgram("sfgrep", {"-S", "abc", "-F", spec}, dir.Path(), {}, "/dev/full");
        EXPECT_EQ(run.status, 2) << spec;
        EXPECT_EQ(run.err, "sfgrep: write error: No space left on device\n") << spec;
    }
}

TEST(Sfgrep, ALinesOwnLowBytesAreLeftOutAsBefore)
{
    TempDir dir;
    // The literal is split because "c" and "d" are hexadecimal digits and would be read as part of
    // \x03. After \x04 no split is needed, since "g" is not one.
    dir.Write("a.txt", "ab\x03" "cd needle ef\x04gh\n");
    ProgramRun run = Sfgrep(dir, {"-S", "needle", "-O", "O", "-F", "*.txt"});
    EXPECT_EQ(run.out, dir / "a.txt\n1\tabcd needle efgh\n\n----1 match(es) found in 1 file(s). 1 file(s) searched----\n");
}

TEST(Sfgrep, NeverColoursIntoAPipe)
{
    TempDir dir;
    dir.Write("a.txt", "abc\n");
    ProgramRun run = Sfgrep(dir, {"-S", "b"});
    // Terminal colour sequences begin with the escape character, octal 033, so its absence rules
    // them out. The search has a match, so there was something to colour.
    EXPECT_EQ(run.out.find('\033'), std::string::npos);
}

}  // namespace
