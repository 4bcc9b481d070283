#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "text/LineIO.h"
#include "MessageRecorder.h"
#include "RecordingSink.h"
#include "replace/SFTextSwap.h"
#include "replace/SettleBackups.h"
#include "TempDir.h"
#include "TempStateHome.h"
#include "platform/CharTable.h"
#include "platform/FileRewrite.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

// A first line long enough for the format check to look no further.
const std::string kPlain = std::string(130, 'h') + "\n";
std::string Wide(const std::string& narrow)
{
    std::string out;
    for (char c : narrow)
        out += c + "\0"s;
    return out;
}
const std::string kPlainWide = Wide(std::string(70, 'h') + "\n");

// A message with the unique part of a temporary file's name made "XXXXXX".
std::string WithoutUniqueName(std::string text)
{
    for (std::size_t at = text.find(kTempPrefix); at != std::string::npos; at = text.find(kTempPrefix, at + 1))
        text.replace(at + sizeof kTempPrefix - 1, 6, "XXXXXX");
    return text;
}

// The line as marked text, written readably from the start of the match at `selected` on.
std::string ShownFrom(std::string_view line, std::span<const MatchRange> matches, MatchRange selected)
{
    std::string marked;
    std::vector<std::size_t> starts;
    AppendMarkedLine(marked, line, matches, SIZE_MAX, &starts);
    std::size_t from = 0;
    for (std::size_t k = 0; k < matches.size(); ++k)
        if (matches[k].start == selected.start && matches[k].end == selected.end)
            from = starts[k];
    std::string out;
    for (char c : marked.substr(from))
        out += c == 3 ? '[' : c == 4 ? ']' : c;
    return out;
}

// Answers confirmations from a script, as the window's buttons would, and records what it was
// shown: the marked original from the match on, and the new line from the replacement on.
class ScriptedSwap : public TSFTextSwap {
public:
    using TSFTextSwap::TSFTextSwap;
    int ConfirmSwap(const TSeekReport& report, MatchRange inLine, MatchRange inNew) override
    {
        asked.push_back(std::to_string(report.lineNo) + ":" + ShownFrom(report.line, report.matches, inLine) + " => " +
                        ShownFrom(report.newLine, report.newMatches, inNew));
        if (whileAsked)
            whileAsked(report.lineNo);
        int answer = answers.empty() ? SwapReplace : answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (answer == SwapAbort)
            run.fileFinder.aborted = true;
        return answer;
    }
    std::deque<int> answers;
    std::vector<std::string> asked;
    std::function<void(int lineNo)> whileAsked;  // what other programs do while a question is open
};

class TextSwapTest : public ::testing::Test {
protected:
    RunOutcome Replace(const std::string& search, const std::string& replacement, const std::string& start,
                       std::uint32_t swapOptions = 0, std::uint32_t searchOptions = 0, const std::string& specs = "*")
    {
        request = {search, specs, start, searchOptions};
        swap.totalSwaps = 0;
        swap.options = swapOptions | ListSwaps;
        swap.SetSwapText(replacement.c_str());
        return run.RunSearch(request, swap, swapOptions | ListSwaps, true);
    }
    static std::string Mode(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? std::to_string(info.st_mode & 07777) : "none";
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
            names.push_back(entry.path().string().substr(dir.Path().size() + 1));
        std::sort(names.begin(), names.end());
        return names;
    }

    TempStateHome state;
    TempDir dir;
    MessageRecorder boxes;
    RecordingSink sink;
    TSearchHost host;
    TSearchRun run{sink, host};
    ScriptedSwap swap{run, "", 0};
    TSearchRequest request;
};

TEST_F(TextSwapTest, EveryByteButTheSubstitutionsStaysInEachFormat)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"unix", "a cat\nno\n", "a dog\nno\n"},
        {"dos", "a cat\r\nno\r\n", "a dog\r\nno\r\n"},
        {"mixed", "cat\r\ncat\ncat\r\r\nx\rcat\n", "dog\r\ndog\ndog\r\r\nx\rdog\n"},
        {"no final line end", "one\ncat cat", "one\ndog dog"},
        {"marker bytes", kPlain + "\x01" "cat\x03\x04 \x02\n", kPlain + "\x01" "dog\x03\x04 \x02\n"},
        {"high bytes", kPlain + "caf\xE9 cat \xFF\n", kPlain + "caf\xE9 dog \xFF\n"},
        {"utf-8", "\xEF\xBB\xBF" "cat\r\n" + kPlain + "\xC3\xA9\r\n", "\xEF\xBB\xBF" "dog\r\n" + kPlain + "\xC3\xA9\r\n"},
        {"utf-16le", "\xFF\xFE" "c\0a\0t\0\r\0\n\0x\0"s, "\xFF\xFE" "d\0o\0g\0\r\0\n\0x\0"s},
        {"utf-16be", "\0c\0a\0t\0\n\0c\0a\0t"s, "\0d\0o\0g\0\n\0d\0o\0g"s},
        {"utf-16 odd last byte", "\xFF\xFE" "c\0a\0t\0\n\0!"s, "\xFF\xFE" "d\0o\0g\0\n\0!"s},
        {"unchanged wide line", "\xFF\xFE" + kPlainWide + "c\0a\0t\0\n\0\x41\x04\n\0"s,
         "\xFF\xFE" + kPlainWide + "d\0o\0g\0\n\0\x41\x04\n\0"s},
        {"unchanged long line", "cat\n" + std::string(10000, 'x') + "\n", "dog\n" + std::string(10000, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        // The format check reads the first line: bytes it refuses stand behind a plain one.
        std::string path = dir.Write(std::string(c.name) + ".txt", c.before);
        Replace("cat", "dog", path);
        EXPECT_EQ(ReadFileBytes(path), c.after) << c.name;
        fs::remove(path);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TextSwapTest, AFileWithoutAMatchIsNotTouched)
{
    std::string path = dir.Write("a.txt", "nothing here\n");
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    Replace("cat", "dog", dir.Path());
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(Names(), (Entries{"a.txt"}));
    EXPECT_EQ(sink.entries.back(), "N:----0 match(es) found in 0 file(s), and 0 substitutions made. 1 file(s) searched----");
}

TEST_F(TextSwapTest, ListsEachChangedLineAndCountsInTheSummary)
{
    std::string a = dir.Write("a.txt", "cat and cat\nno\ncat\n");
    EXPECT_EQ(Replace("cat", "", a), RunOutcome::Completed);
    EXPECT_EQ(ReadFileBytes(a), " and \nno\n\n");
    EXPECT_EQ(sink.entries, (Entries{
                                "L:" + a + " (ascii, Unix)",
                                "M1#0:[cat] and [cat]",
                                "R1#0:[] and []",
                                "M3#0:[cat]",
                                "R3#0:[]",
                                "N:",
                                "N:----3 match(es) found in 1 file(s), and 3 substitutions made. 1 file(s) searched----",
                            }));
    EXPECT_STREQ(swap.GetSearchString(), "");
    EXPECT_EQ(Names(), (Entries{"a.txt"}));
}

// Each next match is looked for in the line as it stands, from the end of the match before:
// what a pattern sees around a match is the line's own text, as with sed's s///g.
TEST_F(TextSwapTest, ARegularExpressionSeesTheLineItselfAroundEachMatch)
{
    struct Case {
        const char* pattern;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"\\<foo", "foofoo\n", "Xfoo\n"},
        {"\\Bfoo", "xfoofoo\n", "xXX\n"},
        {"foo\\>", "foofoo foo\n", "fooX X\n"},
        {"\\bo", "oo o\n", "Xo X\n"},
        {"^a", "aaa\n", "Xaa\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("a.txt", c.before);
        Replace(c.pattern, "X", path, 0, RegExpr);
        EXPECT_EQ(ReadFileBytes(path), c.after) << c.pattern << " on " << c.before;
    }
}

// A line break put in by the replacement is the line end that the file uses first, wherever
// that is; a file without any takes a line feed.
TEST_F(TextSwapTest, NewlinesInTheReplacementTakeTheFilesOwnLineEnd)
{
    struct Case {
        std::string before;
        const char* replacement;
        std::uint32_t options;
        std::string after;
        std::uint32_t searchOptions = 0;
    };
    const std::string farStart = std::string(9000, 'h') + "\n";  // past the examined start
    const Case cases[] = {
        {"1x2\n", "a\\nb", NewlinesInOutput, "1a\nb2\n"},
        {"1x2\r\n", "a\\nb", NewlinesInOutput, "1a\r\nb2\r\n"},
        {"1x2\r\r\n", "a\\nb", NewlinesInOutput, "1a\r\nb2\r\r\n"},
        {"\xFF\xFE" "1\0x\0" "2\0\n\0"s, "a\\nb", NewlinesInOutput, "\xFF\xFE" "1\0a\0\n\0b\0" "2\0\n\0"s},
        {"1x2\n", "a\\\\nb", NewlinesInOutput, "1a\\nb2\n"},
        {"1x2\n", "a\\nb", 0, "1a\\nb2\n"},
        {farStart + "1x2\n", "a\\nb", NewlinesInOutput, farStart + "1a\nb2\n"},
        {"1x2", "a\\nb", NewlinesInOutput, "1a\nb2"},
        {"1x2\rz\r", "a\\nb", NewlinesInOutput, "1a\rb2\rz\r"},
        {"\xFF\xFE" "1\0x\0" "2\0\r\0"s, "a\\nb", NewlinesInOutput, "\xFF\xFE" "1\0a\0\r\0b\0" "2\0\r\0"s},
        {"a\r\n1x2\n", "a\\nb", NewlinesInOutput, "a\r\n1a\r\nb2\n"},
        {"y\r\n\r\n1x2\n", "a\\nb", NewlinesInOutput, "y\r\n\r\n1a\r\nb2\n", AsciiOnly},
        {"y\n1x2\n", "a\\nb", NewlinesInOutput, "y\n1a\nb2\n", AsciiOnly},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write("n.txt", c.before);
        Replace("x", c.replacement, path, c.options, c.searchOptions);
        EXPECT_EQ(ReadFileBytes(path), c.after) << c.replacement << " in " << c.before.substr(c.before.size() - 6);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TextSwapTest, ConfirmingEachSubstitution)
{
    // Skip the second of three; the skipped match keeps its bytes above 127.
    std::string a = dir.Write("a.txt", kPlain + "c\xE9t c\xE9t c\xE9t\n");
    swap.answers = {SwapReplace, SwapSkip, SwapReplace};
    Replace("c\xE9t", "dog", a, ConfirmEach);
    EXPECT_EQ(ReadFileBytes(a), kPlain + "dog c\xE9t dog\n");
    EXPECT_EQ(swap.totalSwaps, 2);
    EXPECT_EQ(swap.asked, (Entries{
                              "2:[c\xE9t] [c\xE9t] [c\xE9t] => [dog] c\xE9t c\xE9t",
                              "2:[c\xE9t] [c\xE9t] => [dog] c\xE9t",
                              "2:[c\xE9t] => [dog]",
                          }));
    EXPECT_EQ(sink.entries[2], "R2#0:[dog] c\xE9t [dog]");

    // Skipping every match leaves the file alone.
    swap.asked.clear();
    swap.answers = {SwapSkip, SwapSkip, SwapSkip};
    Replace("c\xE9t", "dog", a, ConfirmEach);
    EXPECT_EQ(ReadFileBytes(a), kPlain + "dog c\xE9t dog\n");
    EXPECT_EQ(swap.totalSwaps, 0);
    EXPECT_EQ(Names(), (Entries{"a.txt"}));
}

TEST_F(TextSwapTest, ContinueStopsTheQuestionsAlsoInLaterFiles)
{
    std::string a = dir.Write("d/a.txt", "cat cat\n");
    std::string b = dir.Write("d/b.txt", "cat\n");
    swap.answers = {SwapContinue};
    Replace("cat", "dog", a + ";" + b, ConfirmEach);
    EXPECT_EQ(swap.asked.size(), 1u);
    EXPECT_EQ(ReadFileBytes(a), "dog dog\n");
    EXPECT_EQ(ReadFileBytes(b), "dog\n");
    EXPECT_EQ(swap.totalSwaps, 3);
}

TEST_F(TextSwapTest, AbortInTheThirdFileKeepsTheFirstTwoAndEndsTheRun)
{
    std::string files[4];
    for (int i = 0; i < 4; ++i)
        files[i] = dir.Write("f" + std::to_string(i) + ".txt", "cat\ncat\n");
    swap.answers = {SwapReplace, SwapReplace, SwapReplace, SwapReplace, SwapReplace, SwapAbort};
    std::string start = files[0] + ";" + files[1] + ";" + files[2] + ";" + files[3];
    EXPECT_EQ(Replace("cat", "dog", start, ConfirmEach | AllowRollback), RunOutcome::Aborted);
    EXPECT_EQ(ReadFileBytes(files[0]), "dog\ndog\n");
    EXPECT_EQ(ReadFileBytes(files[1]), "dog\ndog\n");
    EXPECT_EQ(ReadFileBytes(files[2]), "cat\ncat\n");
    EXPECT_EQ(ReadFileBytes(files[3]), "cat\ncat\n");
    EXPECT_EQ(ReadFileBytes(files[0] + ".SiftonBak"), "cat\ncat\n");
    EXPECT_EQ(ReadFileBytes(files[1] + ".SiftonBak"), "cat\ncat\n");
    // Only what was written is counted and listed: nothing of the third file.
    EXPECT_EQ(swap.totalSwaps, 4);
    EXPECT_EQ(Names(), (Entries{"f0.txt", "f0.txt.SiftonBak", "f1.txt", "f1.txt.SiftonBak", "f2.txt", "f3.txt"}));
    EXPECT_EQ(sink.entries, (Entries{
                                "L:" + files[0] + " (ascii, Unix)",
                                "M1#0:[cat]",
                                "R1#0:[dog]",
                                "M2#0:[cat]",
                                "R2#0:[dog]",
                                "L:" + files[1] + " (ascii, Unix)",
                                "M1#1:[cat]",
                                "R1#1:[dog]",
                                "M2#1:[cat]",
                                "R2#1:[dog]",
                                "N:*********** USER ABORTED SEARCH ! ***********",
                                "N:",
                                "N:----5 match(es) found in 3 file(s), and 4 substitutions made. 3 file(s) searched----",
                            }));
}

// A file whose first matching line was skipped is listed with its location all the same.
TEST_F(TextSwapTest, ALineAfterASkippedOneBringsTheLocation)
{
    std::string a = dir.Write("a.txt", "cat\ncat\n");
    swap.answers = {SwapSkip, SwapReplace};
    Replace("cat", "dog", a, ConfirmEach);
    EXPECT_EQ(ReadFileBytes(a), "cat\ndog\n");
    EXPECT_EQ(std::vector<std::string>(sink.entries.begin(), sink.entries.begin() + 3),
              (Entries{"L:" + a + " (ascii, Unix)", "M2#0:[cat]", "R2#0:[dog]"}));
}

TEST_F(TextSwapTest, FilesThatAreNotRewritten)
{
    std::string readOnly = dir.Write("ro.txt", "cat\n");
    chmod(readOnly.c_str(), 0444);
    std::string guarded = dir.Write("g.txt", "cat\n");
    dir.Write("g.txt.SiftonBak", "someone's\n");
    std::string backup = dir.Write("old.txt.SiftonBak", "cat\n");
    Replace("cat", "dog", readOnly + ";" + guarded + ";" + backup, AllowRollback);
    EXPECT_EQ(ReadFileBytes(readOnly), "cat\n");
    EXPECT_EQ(ReadFileBytes(guarded), "cat\n");
    EXPECT_EQ(ReadFileBytes(dir / "g.txt.SiftonBak"), "someone's\n");
    EXPECT_EQ(ReadFileBytes(backup), "cat\n");  // passed over without a word
    EXPECT_EQ(sink.entries[0], "E:File \"" + readOnly + "\" does not have write permission");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0].substr(0, boxes.Texts()[0].find("\n ***Problem")),
              "Could not create a backup of the file \"" + guarded + "\".  Tried to create backup file \"" + guarded +
                  ".SiftonBak\"");
    EXPECT_EQ(Names(), (Entries{"g.txt", "g.txt.SiftonBak", "old.txt.SiftonBak", "ro.txt"}));
    EXPECT_EQ(swap.totalSwaps, 0);
}

TEST_F(TextSwapTest, LinesThatCannotBeWrittenBackLeaveTheFileAsItIs)
{
    struct Case {
        const char* name;
        std::string content;
        std::string why;
    };
    const std::string kCutNote = " <<----LINE TRUNCATED AT OFFSET 8192";
    const Case cases[] = {
        {"wide", "\xFF\xFE" + kPlainWide + "c\0a\0t\0\n\0c\0a\0t\0\x41\x04\n\0"s, "line 3 holds a character above 0xFF"},
        {"nul", kPlain + "cat\nx cat\0y\n"s, "line 3 holds a NUL byte"},
        {"long", "cat\n" + std::string(9000, 'x') + "cat\n", "line 2 is longer than 8191 characters"},
        // The reader cuts the line at 8191 characters, in the middle of the match.
        {"across the cut", "cat\n" + std::string(8189, 'x') + "cat\n", "line 2 is longer than 8191 characters"},
        {"in the byte the cut drops", "cat\n" + std::string(8190, 'x') + "cat\n",
         "line 2 is longer than 8191 characters"},
        {"wide across the cut", "\xFF\xFE" + Wide("cat\n" + std::string(8190, 'x') + "cat\n"),
         "line 2 is longer than 8191 characters"},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write(std::string(c.name) + ".txt", c.content);
        Replace("cat", "dog", path);
        EXPECT_EQ(ReadFileBytes(path), c.content) << c.name;
        EXPECT_NE(std::find(sink.entries.begin(), sink.entries.end(),
                            "E:File \"" + path + "\" has not been changed: " + c.why +
                                " and could not be written back unchanged" +
                                (c.why.find("longer") != std::string::npos ? kCutNote : "")),
                  sink.entries.end())
            << c.name;
        EXPECT_EQ(swap.totalSwaps, 0) << c.name;
        fs::remove(path);
    }
    EXPECT_EQ(Names(), Entries{});
}

// The search and replacement texts are UTF-8; each file gets them in its own encoding, and
// only the matched characters change.
TEST_F(TextSwapTest, ReplacementsAreWrittenInEachFilesOwnEncoding)
{
    struct Case {
        const char* name;
        const char* search;
        const char* replacement;
        std::uint32_t options;
        std::string before;
        std::string after;
    };
    const std::string wideE = "\xE9\0"s;  // é in 16-bit little-endian text
    std::string filler;
    for (int i = 0; i < 100; ++i)
        filler += std::string(99, 'y') + "\n";
    SetCharLocale(".ACP");  // as the program has it: 16-bit text folds Latin-1 letters
    const Case cases[] = {
        {"utf-8 without bom stays without", "\xC3\xA9", "\xC3\xBC", 0, kPlain + "caf\xC3\xA9 \xCE\xB1\n",
         kPlain + "caf\xC3\xBC \xCE\xB1\n"},
        {"utf-8 with bom keeps it", "\xCE\xB1", "\xE4\xB8\xAD", 0, "\xEF\xBB\xBF" "\xCE\xB1\xCE\xB2\r\n",
         "\xEF\xBB\xBF" "\xE4\xB8\xAD\xCE\xB2\r\n"},
        {"utf-8 ignore case folds characters, not bytes", "\xC3\xBA", "u", IgnoreCase,
         kPlain + "\xC3\x9A \xC3\x8A \xC3\xBA\n", kPlain + "u \xC3\x8A u\n"},
        {"utf-8 greek ignoring case", "\xCF\x83", "s", IgnoreCase, kPlain + "\xCE\xA3\xCF\x83\xCF\x82\n",
         kPlain + "sss\n"},
        {"utf-8 beyond U+FFFF", "\xF0\x9F\x98\x80", ":)", 0, kPlain + "a\xF0\x9F\x98\x80z\n", kPlain + "a:)z\n"},
        // UTF-8 through the bytes examined; a byte that is not UTF-8 further on stays as it is.
        {"utf-8 invalid byte later stays", "x", "\xC3\xA9", 0, kPlain + "\xC3\xA9\n" + filler + "x \xFF\n",
         kPlain + "\xC3\xA9\n" + filler + "\xC3\xA9 \xFF\n"},
        {"windows-1252", "\xC3\xA9", "\xE2\x82\xAC", 0, kPlain + "caf\xE9 \xFC\n", kPlain + "caf\x80 \xFC\n"},
        {"windows-1252 regular expression", "caf\xC3\xA9\\|d\xC3\xBC", "X", RegExpr, kPlain + "caf\xE9 d\xFC\n",
         kPlain + "X X\n"},
        {"utf-16 latin-1", "\xC3\xA9", "\xC3\xBC", 0, "\xFF\xFE" + Wide("caf") + wideE + Wide("\n"),
         "\xFF\xFE" + Wide("caf\xFC\n")},
        {"utf-16 big-endian ignoring case", "\xC3\x89", "e", IgnoreCase, "\xFE\xFF\0\xE9\0x\0\xC9"s,
         "\xFE\xFF\0e\0x\0e"s},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write(std::string(c.name) + ".txt", c.before);
        Replace(c.search, c.replacement, path, 0, c.options);
        EXPECT_EQ(ReadFileBytes(path), c.after) << c.name;
        fs::remove(path);
    }
    SetCharLocale("C");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TextSwapTest, AReplacementTheFilesEncodingCannotHoldLeavesItUnchanged)
{
    struct Case {
        const char* name;
        const char* replacement;
        std::string content;
        const char* encoding;
    };
    const Case cases[] = {
        {"windows-1252", "\xCE\xB1", kPlain + "cat \xE9\n", "8-bit (Windows-1252)"},
        {"utf-16", "\xE2\x82\xAC", "\xFF\xFE" + Wide("cat\n"), "16-bit (Latin characters only)"},
        {"utf-8 given bytes", "\xE9", kPlain + "cat \xC3\xA9\n", "UTF-8"},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write(std::string(c.name) + ".txt", c.content);
        Replace("cat", c.replacement, path);
        EXPECT_EQ(ReadFileBytes(path), c.content) << c.name;
        EXPECT_NE(std::find(sink.entries.begin(), sink.entries.end(),
                            "E:File \"" + path + "\" has not been changed: its " + c.encoding +
                                " text cannot hold every character of the replacement text"),
                  sink.entries.end())
            << c.name;
        EXPECT_EQ(swap.totalSwaps, 0) << c.name;
        fs::remove(path);
    }
    EXPECT_EQ(Names(), Entries{});
}

// A long line without a match is passed over whole: what its pieces would show at the places
// where the reader cuts it ('^' at the start of a piece) is no match.
TEST_F(TextSwapTest, ALongLineWithoutAMatchDoesNotStopTheRewrite)
{
    const std::string longLine = std::string(8191, 'a') + "-xyz\n";
    const std::string path = dir.Write("a.txt", "x1\n" + longLine + "x2\n");
    Replace("^x", "Y", path, 0, RegExpr);
    EXPECT_EQ(ReadFileBytes(path), "Y1\n" + longLine + "Y2\n");
    EXPECT_EQ(swap.totalSwaps, 2);
    EXPECT_EQ(boxes.Count(), 0u);
}

// An empty match is a place: the replacement goes in there and nothing is deleted; the search
// goes on one character further, and a place right behind a match does not count.
TEST_F(TextSwapTest, AnEmptyMatchInsertsTheReplacement)
{
    struct Case {
        const char* pattern;
        const char* replacement;
        std::string before;
        std::string after;
        int swaps;
    };
    const Case cases[] = {
        {"a*", "", "banana split\n", "bnn split\n", 10},
        {"z*", "-", "ab c\n", "-a-b- -c-\n", 5},
        {"b*", "X", "abc\n", "XaXcX\n", 3},
        {"b*$", "X", "abb\r\n", "aX\r\n", 1},
        {"$", "!", "ab c\n", "ab c!\n", 1},
        {"^", ">", "a\n\nb", ">a\n>\n>b", 3},
        {"\\<", "[", "ab cd\n", "[ab [cd\n", 2},
        {"\\>", "]", "ab cd\n", "ab] cd]\n", 2},
        {"\\b", "|", "ab cd\n", "|ab| |cd|\n", 4},
        {"\\B", ".", "ab cd\n", "a.b c.d\n", 2},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("r.txt", c.before);
        Replace(c.pattern, c.replacement, path, 0, RegExpr);
        EXPECT_EQ(ReadFileBytes(path), c.after) << c.pattern;
        EXPECT_EQ(swap.totalSwaps, c.swaps) << c.pattern;
    }
    // The search output keeps marking the character after an empty match, as designed.
    const std::string path = dir.Write("r.txt", "ab c\n");
    TSFTextSeek seek(run);
    TSearchRequest search{"z*", "*", path, RegExpr};
    run.RunSearch(search, seek, 0, false);
    EXPECT_EQ(sink.entries[1], "M1#0:[a][b] [c]");
}

// With group references the replacement takes parts of each match; without them it is the
// text as typed.
TEST_F(TextSwapTest, GroupsOfTheMatchInTheReplacement)
{
    struct Case {
        const char* pattern;
        std::uint32_t searchOptions;
        const char* replacement;
        std::uint32_t swapOptions;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"\\(a\\)\\(b*\\)", RegExpr, "\\2\\1", GroupReferences, "abb ab a\n", "bba ba a\n"},
        {"\\(a\\)\\|b", RegExpr, "<\\1>", GroupReferences, "ab\n", "<a><>\n"},
        {"cat", IgnoreCase, "[\\&]", GroupReferences, "cat Cat CAT\n", "[cat] [Cat] [CAT]\n"},
        {"x", 0, "\\\\\\&\\t\\", GroupReferences, "1x2\n", "1\\x\\t\\2\n"},
        {"x", 0, "\\\\n", GroupReferences | NewlinesInOutput, "1x2\n", "1\\n2\n"},
        {"\\(a\\)", RegExpr, "\\1\\n\\1", GroupReferences | NewlinesInOutput, "1a2\r\n", "1a\r\na2\r\n"},
        {"\\(a*\\)", RegExpr, "(\\1)", GroupReferences, "ba\n", "()b(a)\n"},
        {"\\(\\w+\\) \\(\\w+\\)", RegExpr, "\\2 \\1", GroupReferences,
         "\xFF\xFE" + Wide("one two\n"), "\xFF\xFE" + Wide("two one\n")},
        {"\\(a\\)", RegExpr, "\\1\\&", 0, "a\n", "\\1\\&\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("g.txt", c.before);
        swap.options = c.swapOptions | ListSwaps;
        swap.SetSwapText(c.replacement);
        ASSERT_TRUE(swap.CheckGroupReferences(c.pattern, c.searchOptions)) << c.pattern;
        Replace(c.pattern, c.replacement, path, c.swapOptions, c.searchOptions);
        EXPECT_EQ(ReadFileBytes(path), c.after) << c.pattern << " by " << c.replacement;
    }
    EXPECT_EQ(boxes.Count(), 0u);

    // The question shows the replacement as it will be written.
    const std::string path = dir.Write("g.txt", "ab cd\n");
    swap.answers = {SwapReplace, SwapSkip};
    Replace("\\(\\w\\)\\(\\w\\)", "\\2\\1", path, ConfirmEach | GroupReferences, RegExpr);
    EXPECT_EQ(swap.asked, (Entries{"1:[ab] [cd] => [ba] cd", "1:[cd] => [dc]"}));
    EXPECT_EQ(ReadFileBytes(path), "ba cd\n");
}

TEST_F(TextSwapTest, AGroupTheSearchTextDoesNotHaveIsRefused)
{
    struct Case {
        const char* pattern;
        std::uint32_t searchOptions;
        const char* replacement;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {"\\(a\\)", RegExpr, "\\2", "The replacement text refers to group \\2, but the search expression has 1 "
                                        "group(s) \\( \\); \\& stands for the whole match"},
        {"a", 0, "\\1", "The replacement text refers to group \\1, but a plain search text has no groups; \\& "
                          "stands for the whole match"},
        {"\\(a\\)\\(b\\)", RegExpr, "\\2\\1\\&", nullptr},
        {"a", 0, "<\\&>", nullptr},
        {"a", 0, "\\\\1", nullptr},
        {"a\\(", RegExpr, "\\1", nullptr},  // the run says why the expression is refused
    };
    for (const Case& c : cases) {
        boxes.Clear();
        swap.options = GroupReferences | ListSwaps;
        swap.SetSwapText(c.replacement);
        EXPECT_EQ(swap.CheckGroupReferences(c.pattern, c.searchOptions), c.message == nullptr) << c.replacement;
        EXPECT_EQ(boxes.Texts(), c.message ? Entries{c.message} : Entries{}) << c.replacement;
    }
}

TEST_F(TextSwapTest, RollbackKeepsTheBackupAndTheOriginalsAttributes)
{
    std::string path = dir.Write("a.cpp", "cat\n");
    chmod(path.c_str(), 02751);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    Replace("cat", "dog", path, AllowRollback);
    EXPECT_EQ(ReadFileBytes(path), "dog\n");
    EXPECT_EQ(ReadFileBytes(path + ".SiftonBak"), "cat\n");
    EXPECT_EQ(Mode(path), "1513");  // 02751
    struct stat backup;
    ASSERT_EQ(stat((path + ".SiftonBak").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_ino, before.st_ino);  // the original itself, with its date
    EXPECT_EQ(backup.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(TextSwapTest, AFileReachedThroughALinkIsRewrittenInItsTargetOnce)
{
    std::string target = dir.Write("real/t.txt", "cat\n");
    fs::create_directories(dir / "links");
    fs::create_symlink("../real/t.txt", dir / "links/l.txt");
    fs::create_symlink("l.txt", dir / "links/m.txt");  // a second way to the same file
    Replace("cat", "cat dog", dir / "links", AllowRollback);
    EXPECT_TRUE(fs::is_symlink(dir / "links/l.txt"));
    EXPECT_EQ(ReadFileBytes(target), "cat dog\n");
    EXPECT_EQ(swap.totalSwaps, 1);

    swap.SettleBackups((dir / "links").c_str(), false, false);
    EXPECT_TRUE(fs::is_symlink(dir / "links/l.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "links/m.txt"));
    EXPECT_EQ(ReadFileBytes(target), "cat\n");
    EXPECT_EQ(Names(), (Entries{"links", "links/l.txt", "links/m.txt", "real", "real/t.txt"}));
}

TEST_F(TextSwapTest, AFailureAtAnyStepLeavesTheOriginalAndNoLeftovers)
{
    struct Case {
        RewriteStep step;
        std::string message;
        bool onlyWithBackups;
    };
    const std::string a = dir / "a.txt";
    const std::string temp = dir / (std::string(kTempPrefix) + "XXXXXX");
    const std::string unchanged = "\"" + a + "\"; it has not been changed";
    const Case cases[] = {
        {RewriteStep::Create, "Could not create the temporary output file for " + unchanged, false},
        {RewriteStep::Write, "Could not write the temporary output file for " + unchanged, false},
        {RewriteStep::Sync, "Could not flush the temporary output file for \"" + a + "\" to disk; it has not been changed",
         false},
        {RewriteStep::Close, "Could not close the temporary output file for " + unchanged, false},
        {RewriteStep::Name, "Could not name the temporary output file for " + unchanged, false},
        {RewriteStep::Backup, "Could not create a backup of the file \"" + a + "\".  Tried to create backup file \"" +
                                  a + ".SiftonBak\"", true},
        {RewriteStep::Rename, "Could not rename the temporary file \"" + temp +
                                  "\" containing the text substitutions to the original filename \"" + a + "\"", false},
    };
    const std::string content = "cat\n" + std::string(200000, 'x') + "\ncat\n";
    for (const Case& c : cases) {
        for (std::uint32_t rollback : {0u, unsigned{AllowRollback}}) {
            for (std::uint32_t confirm : {0u, unsigned{ConfirmEach}}) {
                SCOPED_TRACE(c.message + (rollback ? " with backups" : "") + (confirm ? " confirming" : ""));
                dir.Write("a.txt", content);
                boxes.Clear();
                SetRewriteFault([&](RewriteStep step, std::uint64_t) { return step == c.step ? ENOSPC : 0; });
                Replace("cat", "dog", a, rollback | confirm);
                SetRewriteFault({});
                if (c.onlyWithBackups && !rollback) {
                    // Without backups there is no backup step to fail.
                    EXPECT_EQ(ReadFileBytes(a), "dog\n" + std::string(200000, 'x') + "\ndog\n");
                    EXPECT_EQ(boxes.Count(), 0u);
                    continue;
                }
                if (c.step == RewriteStep::Name && confirm)
                    continue;  // named when created: the seam at Create covers it
                EXPECT_EQ(ReadFileBytes(a), content);
                ASSERT_EQ(boxes.Count(), 1u);
                EXPECT_EQ(WithoutUniqueName(boxes.Texts()[0]), c.message + "\n ***Problem: No space left on device");
                EXPECT_EQ(Names(), (Entries{"a.txt"}));
                EXPECT_EQ(swap.totalSwaps, 0);
            }
        }
    }
}

// Without confirmation the files of a run are committed together: a step failing for one file
// leaves that file as it was with its own message, and the others are rewritten.
TEST_F(TextSwapTest, FilesCommittedTogetherFailEachOnItsOwn)
{
    struct Case {
        const char* name;
        RewriteStep step;
        bool onlyLong;  // the fault hits only the file with the long line
    };
    const Case cases[] = {
        {"every flush fails", RewriteStep::Sync, false},
        {"one flush fails", RewriteStep::Sync, true},
        {"one rename fails", RewriteStep::Rename, true},
        {"one backup fails", RewriteStep::Backup, true},
    };
    const std::string longLine = "cat\n" + std::string(5000, 'x') + "\n";
    const std::string temp = dir / (std::string(kTempPrefix) + "XXXXXX");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("a.txt", "cat\n");
        dir.Write("b.txt", longLine);
        dir.Write("c.txt", "a cat\n");
        boxes.Clear();
        SetRewriteFault([&](RewriteStep step, std::uint64_t written) {
            return step == c.step && (!c.onlyLong || written > 5000) ? ENOSPC : 0;
        });
        Replace("cat", "dog", dir.Path(), AllowRollback);
        SetRewriteFault({});
        if (c.onlyLong) {
            EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "dog\n");
            EXPECT_EQ(ReadFileBytes(dir / "b.txt"), longLine);
            EXPECT_EQ(ReadFileBytes(dir / "c.txt"), "a dog\n");
            EXPECT_EQ(Names(), (Entries{"a.txt", "a.txt.SiftonBak", "b.txt", "c.txt", "c.txt.SiftonBak"}));
            EXPECT_EQ(swap.totalSwaps, 2);
            ASSERT_EQ(boxes.Count(), 1u);
            const std::string b = dir / "b.txt";
            const std::string expected =
                c.step == RewriteStep::Sync     ? "Could not flush the temporary output file for \"" + b +
                                                      "\" to disk; it has not been changed"
                : c.step == RewriteStep::Rename ? "Could not rename the temporary file \"" + temp +
                                                      "\" containing the text substitutions to the original "
                                                      "filename \"" + b + "\""
                                                : "Could not create a backup of the file \"" + b +
                                                      "\".  Tried to create backup file \"" + b + ".SiftonBak\"";
            EXPECT_EQ(WithoutUniqueName(boxes.Texts()[0]), expected + "\n ***Problem: No space left on device");
        } else {
            EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "cat\n");
            EXPECT_EQ(ReadFileBytes(dir / "b.txt"), longLine);
            EXPECT_EQ(ReadFileBytes(dir / "c.txt"), "a cat\n");
            EXPECT_EQ(Names(), (Entries{"a.txt", "b.txt", "c.txt"}));
            EXPECT_EQ(swap.totalSwaps, 0);
            EXPECT_EQ(boxes.Count(), 3u);
        }
        for (const char* name : {"a.txt.SiftonBak", "c.txt.SiftonBak"})
            fs::remove(dir / name);
    }
}

// A read failing once part way through the file (the copy of the rest would then succeed)
// must not rewrite the file with its later matches left unreplaced.
TEST_F(TextSwapTest, AReadFailingPartWayLeavesTheFileAsItIs)
{
    const std::string a = dir / "a.txt";
    const std::string content = "cat\n" + std::string(200000, 'x') + "\ncat\n";
    dir.Write("a.txt", content);
    bool failedOnce = false;
    swap.lineReader.readFault = [&](std::uint64_t offset) {
        if (offset == 0 || failedOnce)
            return 0;
        failedOnce = true;
        return EIO;
    };
    Replace("cat", "dog", a);
    swap.lineReader.readFault = {};
    EXPECT_TRUE(failedOnce);
    EXPECT_EQ(ReadFileBytes(a), content);
    EXPECT_NE(std::find(sink.entries.begin(), sink.entries.end(),
                        "E:*** Could not read input file \"" + a + "\" ***\n ***Problem: Input/output error"),
              sink.entries.end());
    EXPECT_EQ(Names(), (Entries{"a.txt"}));
    EXPECT_EQ(swap.totalSwaps, 0);
}

TEST_F(TextSwapTest, SettlingCommitsOrRestoresTheBackupsUnderTheStartPaths)
{
    auto runWithBackups = [&] {
        for (const char* name : {"a.txt", "b.txt", ".hidden", "sub/c.txt"})
            dir.Write(name, "cat\n");
        Replace("cat", "dog", dir.Path(), AllowRollback, SubDirs);
        EXPECT_EQ(swap.totalSwaps, 4);
    };
    runWithBackups();
    dir.Write("notes.SiftonBak", "the user's own");
    const SettleResult restored =
        swap.SettleBackups((dir.Path() + " ; " + dir / "nowhere/a.txt").c_str(), false, false);
    EXPECT_EQ(restored.settled, 3);
    EXPECT_EQ(restored.failed, 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "The start folder \"" + dir / "nowhere/a.txt" + "\" was not found");
    boxes.Clear();
    fs::remove(dir / "notes.SiftonBak");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "cat\n");
    EXPECT_EQ(ReadFileBytes(dir / ".hidden"), "cat\n");
    EXPECT_EQ(ReadFileBytes(dir / "sub/c.txt"), "dog\n");  // not below without sub-directories
    EXPECT_EQ(Names(), (Entries{".hidden", "a.txt", "b.txt", "sub", "sub/c.txt", "sub/c.txt.SiftonBak"}));

    // A single file names its whole folder; restoring after the file went renames the backup back.
    fs::remove(dir / "sub/c.txt");
    swap.SettleBackups((dir / "sub/c.txt;" + dir / "sub/*.txt").c_str(), false, false);
    EXPECT_EQ(ReadFileBytes(dir / "sub/c.txt"), "cat\n");

    runWithBackups();
    chmod((dir / "a.txt").c_str(), 0444);  // a rewritten file made read-only is restored all the same
    swap.SettleBackups(dir.Path().c_str(), true, true);
    EXPECT_EQ(Names(), (Entries{".hidden", "a.txt", "b.txt", "sub", "sub/c.txt"}));
    EXPECT_EQ(ReadFileBytes(dir / "b.txt"), "dog\n");

    // Nothing recorded is left: files that merely look like backups are the user's.
    dir.Write(".SiftonBak", "only the extension");
    dir.Write("x.siftonbak", "not ours");
    dir.Write("a.txt.SiftonBak", "not a backup of ours either");
    EXPECT_EQ(swap.SettleBackups(dir.Path().c_str(), false, true).settled, 0);
    EXPECT_EQ(swap.SettleBackups(dir.Path().c_str(), true, true).settled, 0);
    EXPECT_EQ(ReadFileBytes(dir / ".SiftonBak"), "only the extension");
    EXPECT_EQ(ReadFileBytes(dir / "x.siftonbak"), "not ours");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt.SiftonBak"), "not a backup of ours either");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "dog\n");
    swap.SettleBackups("", true, true);
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Texts()[0] : "");
}

// A run whose record has no end (killed) stops the next run over its folders before anything
// is touched, until its changes are undone or committed; a finished run's backups are kept
// changes; stale temporary files of ours go, the user's files stay.
TEST_F(TextSwapTest, AnUnfinishedRunStopsTheNextUntilItIsSettled)
{
    const std::string a = dir.Write("a.txt", "cat\n");
    {
        struct stat info;
        ASSERT_EQ(stat(a.c_str(), &info), 0);
        ASSERT_EQ(link(a.c_str(), (a + ".SiftonBak").c_str()), 0);
        dir.Write("a.txt.new", "dog\n");
        fs::rename(dir / "a.txt.new", a);
        RunRecord killed;
        killed.Prepare({dir.Path()}, false);
        RecordedBackup entry{a, a + ".SiftonBak", info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_uid};
        ASSERT_EQ(killed.Add({entry}), 0);
    }  // never finished
    const std::string stale = dir.Write(std::string(kTempPrefix) + "k1ll3d", "left by a killed run");
    dir.Write(kOldTempName, "left by an older version");
    dir.Write("notes.SiftonBak", "the user's own");

    EXPECT_FALSE(swap.BeginReplacement(dir.Path().c_str(), false));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("An earlier replacement run in \"" + dir.Path() + "\" was not finished"),
              std::string::npos);
    EXPECT_EQ(Names(), (Entries{kOldTempName, std::string(kTempPrefix) + "k1ll3d", "a.txt", "a.txt.SiftonBak",
                                "notes.SiftonBak"}));

    EXPECT_EQ(swap.SettleBackups(dir.Path().c_str(), false, false).settled, 1);
    EXPECT_EQ(ReadFileBytes(a), "cat\n");
    ASSERT_TRUE(swap.BeginReplacement(dir.Path().c_str(), false));
    EXPECT_EQ(Names(), (Entries{"a.txt", "notes.SiftonBak"}));

    // A finished run that nobody settled: its changes are kept when the next run begins.
    Replace("cat", "dog", dir.Path(), AllowRollback);
    EXPECT_EQ(Names(), (Entries{"a.txt", "a.txt.SiftonBak", "notes.SiftonBak"}));
    ASSERT_TRUE(swap.BeginReplacement(dir.Path().c_str(), false));
    EXPECT_EQ(Names(), (Entries{"a.txt", "notes.SiftonBak"}));
    EXPECT_EQ(ReadFileBytes(a), "dog\n");
    EXPECT_EQ(ReadFileBytes(dir / "notes.SiftonBak"), "the user's own");
    EXPECT_EQ(boxes.Count(), 1u);
}

// Every name of a hard-linked file that still holds the old content is rewritten, as a file of
// its own; a name reached again through a symbolic link is not rewritten twice.
TEST_F(TextSwapTest, EachHardLinkedNameIsRewrittenOnItsOwn)
{
    for (std::uint32_t confirm : {0u, unsigned{ConfirmEach}}) {
        const std::string a = dir.Write("a.txt", "cat\n");
        fs::remove(dir / "b.txt");
        fs::create_hard_link(a, dir / "b.txt");
        fs::remove(dir / "c.txt");
        fs::create_symlink("a.txt", dir / "c.txt");
        Replace("cat", "dog", dir.Path(), confirm);
        EXPECT_EQ(ReadFileBytes(a), "dog\n");
        EXPECT_EQ(ReadFileBytes(dir / "b.txt"), "dog\n");
        EXPECT_TRUE(fs::is_symlink(dir / "c.txt"));
        EXPECT_EQ(swap.totalSwaps, 2);
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(Names(), (Entries{"a.txt", "b.txt", "c.txt"}));
    }
}

// A file swapped for a link to another file while it is read: what was read is never written
// over the link's target.
TEST_F(TextSwapTest, AFileSwappedWhileItIsReadIsNotRewritten)
{
    const std::string content = std::string(300000, 'x') + "\ncat\n";
    const std::string a = dir.Write("a.txt", content);
    dir.Write("other.txt", "other\n");
    bool swapped = false;
    swap.lineReader.readFault = [&](std::uint64_t offset) {
        if (offset > 0 && !swapped) {
            swapped = true;
            fs::remove(a);
            fs::create_symlink("other.txt", a);
        }
        return 0;
    };
    Replace("cat", "dog", a);
    swap.lineReader.readFault = {};
    ASSERT_TRUE(swapped);
    EXPECT_EQ(ReadFileBytes(dir / "other.txt"), "other\n");
    EXPECT_TRUE(fs::is_symlink(a));
    EXPECT_NE(std::find(sink.entries.begin(), sink.entries.end(),
                        "E:\"" + a + "\" was changed by another program while it was being rewritten; it has not been "
                                       "changed"),
              sink.entries.end());
    EXPECT_EQ(swap.totalSwaps, 0);
}

// Another program rewrites the file in place, to the same size, while the question about a later
// line is open: the lines of a regular-expression search were read ahead of their questions,
// and nothing read before the change is written over it.
TEST_F(TextSwapTest, AFileChangedInPlaceWhileAQuestionIsOpenIsNotRewritten)
{
    std::string content;
    for (int i = 0; i < 50; ++i)
        content += "a cat " + std::to_string(100 + i) + "\n";
    const std::string a = dir.Write("a.txt", content);
    std::string theirs = content;
    std::replace(theirs.begin(), theirs.end(), 'a', 'o');
    swap.whileAsked = [&](int lineNo) {
        if (lineNo == 3) {
            std::ofstream out(a, std::ios::binary | std::ios::in);
            out << theirs;
        }
    };
    Replace("c[a]t", "dog", a, ConfirmEach, RegExpr);
    swap.whileAsked = {};
    EXPECT_EQ(swap.asked.size(), 50u);
    EXPECT_EQ(ReadFileBytes(a), theirs);
    EXPECT_NE(std::find(sink.entries.begin(), sink.entries.end(),
                        "E:\"" + a + "\" was changed by another program while it was being rewritten; it has not been "
                                       "changed"),
              sink.entries.end());
    EXPECT_EQ(swap.totalSwaps, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
}

// The files of a folder are opened through the folder as it was listed. Another program that
// moves the folder away and puts another in its place while a question is open leaves both
// folders' files as they are: the next file read is not the file its name now stands for.
TEST_F(TextSwapTest, AFolderSwappedWhileAQuestionIsOpenLeavesBothFoldersAlone)
{
    dir.Write("sub/a.txt", "cat\n");
    dir.Write("sub/b.txt", "cat\n");
    swap.whileAsked = [&](int) {
        if (!fs::exists(dir / "moved")) {
            fs::rename(dir / "sub", dir / "moved");
            dir.Write("sub/b.txt", "their cat\n");
        }
    };
    Replace("cat", "dog", dir / "sub", ConfirmEach);
    swap.whileAsked = {};
    EXPECT_EQ(ReadFileBytes(dir / "moved/a.txt"), "cat\n");
    EXPECT_EQ(ReadFileBytes(dir / "moved/b.txt"), "cat\n");
    EXPECT_EQ(ReadFileBytes(dir / "sub/b.txt"), "their cat\n");
    EXPECT_NE(std::find(sink.entries.begin(), sink.entries.end(),
                        "E:\"" + dir / "sub/b.txt" + "\" was changed by another program while it was being rewritten; "
                                                    "it has not been changed"),
              sink.entries.end());
    EXPECT_EQ(Names(), (std::vector<std::string>{"moved", "moved/a.txt", "moved/b.txt", "sub", "sub/b.txt"}));
}

// Without backups there is no backup step: files whose backup could not be made are rewritten,
// and a file that has the backup's name is left alone.
TEST_F(TextSwapTest, WithoutBackupsNothingIsBackedUp)
{
    const std::string longName = std::string(250, 'n') + ".txt";
    dir.Write(longName, "cat\n");
    dir.Write("a.txt", "cat\n");
    dir.Write("a.txt.SiftonBak", "the user's own");
    Replace("cat", "dog", dir.Path());
    EXPECT_EQ(ReadFileBytes(dir / longName), "dog\n");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "dog\n");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt.SiftonBak"), "the user's own");
    EXPECT_EQ(boxes.Count(), 0u);

    // With backups, a name too long for its backup gets a message whole in its bound.
    dir.Write(longName, "cat\n");
    Replace("cat", "dog", dir / longName, AllowRollback);
    EXPECT_EQ(ReadFileBytes(dir / longName), "cat\n");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0].find("too big"), std::string::npos);
    EXPECT_NE(boxes.Texts()[0].find("Could not create a backup of the file \""), std::string::npos);
    EXPECT_NE(boxes.Texts()[0].find("File name too long"), std::string::npos);
}

TEST(BackupDirectoriesTest, FoldersOfTheStartList)
{
    TempDir dir;
    dir.Write("sub/a.txt", "");
    std::string list = " " + dir / "sub/ ;;" + dir / "sub/a.txt;" + dir / "sub/*.cpp;" + dir / "missing;a*.txt";
    EXPECT_EQ(BackupDirectories(list.c_str()),
              (Entries{dir / "sub", dir / "sub", dir / "sub", "."}));
}

}  // namespace
