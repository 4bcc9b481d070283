#include <gtest/gtest.h>

#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "search/GrepTextSeek.h"
#include "output/MarkedText.h"
#include "text/LineIO.h"
#include "MessageRecorder.h"
#include "TempDir.h"
#include "text/TextFormat.h"
#include "search/RegexLiterals.h"
#include "platform/CharTable.h"

namespace {

// A report's text as the output list stores it: the marked line, or its message.
std::string ReportText(const TSeekReport& r)
{
    if (r.lineNo == 0)
        return r.text ? r.text : "<null>";
    if (!r.withText)
        return "<null>";
    std::string text;
    AppendReportText(r, text);
    return text;
}

using namespace std::string_literals;

struct Seen {
    int matchCount;
    int lineNo;
    int fileIndex;
    int matchLineNo;
    std::string text;  // "<null>" for a report without text
    bool truncated;
};

// A seek that keeps every report.
class RecordingSeek : public TGrepTextSeek {
public:
    bool ReportLine(const TSeekReport& r) override
    {
        seen.push_back({r.matchCount, r.lineNo, r.fileIndex, r.matchLineNo, ReportText(r), r.truncated});
        return keepGoing;
    }
    int FormatSummary(char*, int) override { return 0; }
    void ShowProgress(int lineCount) override
    {
        progress.push_back(lineCount);
        if (stopAt >= 0 && lineCount >= stopAt)
            stopRequested = true;
    }
    bool ProgressFollowed() const override { return followsProgress; }

    // Ascertains the format as the search run does (the reader starts from the bytes the check
    // read) and searches the file.
    int Run(const std::string& path)
    {
        format = OpenAndAscertainFormat(path.c_str(), nullptr, 0, &fd, 0, &firstBytes);
        probe = &firstBytes;
        return Search(path.c_str(), nullptr, KeepOptions);
    }

    FormatProbe firstBytes;

    std::vector<Seen> seen;
    std::vector<int> progress;
    bool keepGoing = true;
    bool followsProgress = true;
    int stopAt = -1;
};

// Marked text written readably: [ and ] for the marker bytes.
std::string Show(std::string s)
{
    for (char& c : s)
        c = c == kMatchStart ? '[' : c == kMatchEnd ? ']' : c;
    return s;
}

struct LineCase {
    const char* search;
    std::uint32_t options;
    std::string line;
    int matches;
    std::string marked;  // with [ ] for the markers
};

class TextSeekTest : public ::testing::Test {
protected:
    void TearDown() override { SetCharLocale("C"); }

    // Searches `line` as the second line of a file and returns its report (matchCount 0 when none).
    Seen SearchLine(const char* search, std::uint32_t options, const std::string& line)
    {
        RecordingSeek seek;
        seek.options = options;
        EXPECT_NE(seek.SetSearchString(search), nullptr) << search;
        // Bytes above 0x7F only pass the format check after the examined start of the file.
        std::string path = dir.Write("line.txt", std::string(130, '-') + "\n" + line + "\n");
        seek.Run(path);
        for (Seen s : seek.seen) {
            if (s.lineNo == 2) {
                s.text = Show(s.text);
                return s;
            }
        }
        return {0, 0, 0, 0, "", false};
    }

    TempDir dir;
};

TEST_F(TextSeekTest, MatchesAndMarksLinesLeftToRight)
{
    const LineCase cases[] = {
        {"abc", 0, "xabcx abc", 2, "x[abc]x [abc]"},
        {"abc", 0, "ABC aBc", 0, ""},
        {"abc", IgnoreCase, "ABC aBc abc", 3, "[ABC] [aBc] [abc]"},
        {"aa", 0, "aaaa", 2, "[aa][aa]"},
        {"aa", 0, "aaa", 1, "[aa]a"},
        {"cat", WholeWord, "a cat.", 1, "a [cat]."},
        {"cat", WholeWord, "(cat)", 1, "([cat])"},
        {"cat", WholeWord, "cat", 1, "[cat]"},
        {"cat", WholeWord, "cats concat cat_1", 0, ""},
        {"cat", WholeWord, "\xE9" "cat\xE9", 1, "\xE9[cat]\xE9"},
        {"cat", WholeWord, "cats cat", 1, "cats [cat]"},
        {".x", WholeWord, ".x.x", 2, "[.x][.x]"},
        {"x", 0, "a\0x"s, 0, ""},
        {"ab", 0, "xa", 0, ""},
        // a rejected candidate overlaps the next one
        {"00", WholeWord, "price 1000 or 00", 1, "price 1000 or [00]"},
        {"aba", WholeWord, "ababa aba", 1, "ababa [aba]"},
        {"aa", WholeWord, "aaa aa", 1, "aaa [aa]"},
        // regular expressions
        {"a\\(b\\|c\\)d", RegExpr, "abd acd aed", 2, "[abd] [acd] aed"},
        {"a(b|c)d", RegExpr, "abd a(b|c)d", 1, "abd [a(b|c)d]"},
        {"x\\{2\\}", RegExpr, "xx x{2}", 1, "xx [x{2}]"},
        {"ab.", RegExpr | IgnoreCase, "AB1 aB2 xab", 2, "[AB1] [aB2] xab"},
        {"ab.", RegExpr, "AB1 ab2", 1, "AB1 [ab2]"},
        {"^foo", RegExpr, "foo foo", 1, "[foo] foo"},
        // each next match is looked for in the line's own text, not beside the markers
        {"\\<foo", RegExpr, "foofoo", 1, "[foo]foo"},
        {"\\Bfoo", RegExpr, "xfoofoo", 2, "x[foo][foo]"},
        {"foo\\>", RegExpr, "foofoo", 1, "foo[foo]"},
        {"x*", RegExpr, "a b", 2, "[a] [b]"},
        {"x*", RegExpr | WholeWord, "ab cd", 0, ""},
        {"\\bis\\b", RegExpr, "this is", 1, "this [is]"},
        {"[a-z]*tion", RegExpr, "Nation station", 2, "N[ation] [station]"},
        {"[a-z]*tion", RegExpr | WholeWord, "nations station", 1, "nations [station]"},
        {"[a-z]*TION", RegExpr | IgnoreCase, "NATION stationtion", 2, "[NATION] [stationtion]"},
        {"$", RegExpr, "abc", 1, "abc[]"},
        {"o", RegExpr | WholeWord, "o oo o", 2, "[o] oo [o]"},
        // a line's own bytes 1 to 4 are escaped, never taken for markers
        {"needle", 0, "ab\x03" "cd needle ef\x04gh", 1, "ab\x01" "3cd [needle] ef\x01" "4gh"},
        {"needle", RegExpr, "ab\x03" "cd needle ef\x04gh", 1, "ab\x01" "3cd [needle] ef\x01" "4gh"},
        {"\x03", 0, "\x01\x02\x03\x04", 1, "\x01" "1\x01" "2[\x01" "3]\x01" "4"},
        {"b.", RegExpr, "ab\x04", 1, "a[b\x01" "4]"},
        {"foo+?b", RegExpr, "fob fob", 2, "[fob] [fob]"},  // "o+" as a whole may be missing
    };
    for (const auto& c : cases) {
        Seen s = SearchLine(c.search, c.options, c.line);
        EXPECT_EQ(s.matchCount, c.matches) << c.search << " in " << Show(c.line);
        if (c.matches > 0) {
            EXPECT_EQ(s.text, c.marked) << c.search << " in " << Show(c.line);
        }
    }
}

// Fixed strings joined by "\\|" are found without the library: the same matches as the library
// finds for the same strings inside a group (leftmost, there the longest; case; whole words).
TEST_F(TextSeekTest, FixedStringAlternativesMatchAsTheLibraryDoes)
{
    const std::pair<const char*, const char*> patterns[] = {
        {"error\\|warning", "\\(error\\|warning\\)"},
        {"ab\\|abc\\|b", "\\(ab\\|abc\\|b\\)"},
        {"bcd\\|abc", "\\(bcd\\|abc\\)"},
        {"a|b\\|(c)", "\\(a|b\\|(c)\\)"},
        {"aa\\|a", "\\(aa\\|a\\)"},
    };
    const std::string lines[] = {
        "no warning, an error",  "ERROR Warning errorwarning", "xabcx abab bb", "abcd bcd ab",
        "a|b (c) a|b(c)",         "aaa a aa",                   "",
    };
    for (const auto& [plain, grouped] : patterns)
        for (std::uint32_t options : {std::uint32_t{RegExpr}, RegExpr | IgnoreCase, RegExpr | WholeWord})
            for (const std::string& line : lines) {
                const Seen fast = SearchLine(plain, options, line);
                const Seen library = SearchLine(grouped, options, line);
                EXPECT_EQ(fast.matchCount, library.matchCount) << plain << " in " << line << " / " << options;
                EXPECT_EQ(fast.text, library.text) << plain << " in " << line << " / " << options;
            }
}

// A run may leave a search unwatched only where the library is never called: plain text, and
// fixed strings joined by \| that are the same in every encoding and need no characters.
TEST_F(TextSeekTest, OnlyPlainTextAndFixedStringAlternativesNeverCallTheLibrary)
{
    struct Case {
        const char* text;
        std::uint32_t options;
        bool mayCall;
    };
    const Case cases[] = {
        {"a.c[x", 0, false},
        {"error\\|warning", RegExpr, false},
        {"error\\|warning", RegExpr | IgnoreCase | WholeWord, false},
        {"error", RegExpr, false},
        {"err[o]r\\|warning", RegExpr, true},
        {"\\(error\\|warning\\)", RegExpr, true},
        {"^error\\|warning", RegExpr, true},
        {"error.\\|warning", RegExpr, true},
        {"f\xC3\xBCr\\|warning", RegExpr, true},
        {"\\(ab\\)\\1", RegExpr, true},
    };
    for (const Case& c : cases) {
        RecordingSeek seek;
        seek.options = c.options;
        ASSERT_NE(seek.SetSearchString(c.text), nullptr) << c.text;
        EXPECT_EQ(seek.MayCallLibrary(), c.mayCall) << c.text << " / " << c.options;
    }
}

TEST_F(TextSeekTest, CodePageLettersFoldOnlyUnderTheAnsiTable)
{
    const char* searches[] = {"\xE9", "\xE9t\xE9", "t\xE9", "\xE9t"};
    const char* lines[] = {"\xC9", "\xC9T\xC9", "T\xC9", "\xC9T"};
    for (int i = 0; i < 4; ++i) {
        SetCharLocale(".ACP");
        EXPECT_EQ(SearchLine(searches[i], IgnoreCase, lines[i]).matchCount, 1) << i;
        EXPECT_EQ(SearchLine(searches[i], IgnoreCase | RegExpr, lines[i]).matchCount, 1) << i;
        SetCharLocale("C");
        EXPECT_EQ(SearchLine(searches[i], IgnoreCase, lines[i]).matchCount, 0) << i;
        EXPECT_EQ(SearchLine(searches[i], IgnoreCase | RegExpr, lines[i]).matchCount, 0) << i;
    }
}

TEST_F(TextSeekTest, FilenameOnlyStopsAfterTheFirstMatchingLine)
{
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "match match\n";
    std::string path = dir.Write("ten.txt", text);

    RecordingSeek plain;
    plain.options = FilenameOnly;
    plain.SetSearchString("match");
    EXPECT_EQ(plain.Run(path), 1);
    ASSERT_EQ(plain.seen.size(), 1u);
    EXPECT_EQ(plain.seen[0].matchCount, 1);
    EXPECT_EQ(plain.seen[0].text, "<null>");

    RecordingSeek regex;
    regex.options = FilenameOnly | RegExpr;
    regex.SetSearchString("ma.ch");
    EXPECT_EQ(regex.Run(path), 2);
    ASSERT_EQ(regex.seen.size(), 1u);
    EXPECT_EQ(Show(regex.seen[0].text), "[match] [match]");
}

TEST_F(TextSeekTest, AllLinesReportsEveryLineInOrder)
{
    RecordingSeek seek;
    seek.options = AllLines;
    seek.SetSearchString("b");
    seek.Run(dir.Write("f.txt", "a\r\nb\r\nc\r\n"));
    ASSERT_EQ(seek.seen.size(), 3u);
    EXPECT_EQ(seek.seen[0].matchCount, 0);
    EXPECT_EQ(seek.seen[0].text, "a");
    EXPECT_EQ(seek.seen[1].matchCount, 1);
    EXPECT_EQ(seek.seen[1].matchLineNo, 1);
    EXPECT_EQ(seek.seen[2].lineNo, 3);
    EXPECT_EQ(seek.seen[2].text, "c");
}

TEST_F(TextSeekTest, EveryMatchOfALongLineIsCountedAndItsReportCut)
{
    std::string line(8191, 'a');
    for (std::uint32_t options : {0u, unsigned(RegExpr)}) {
        RecordingSeek seek;
        seek.options = options;
        seek.SetSearchString("a");
        EXPECT_EQ(seek.Run(dir.Write("long.txt", line + "\nzz\n")), 8191);
        ASSERT_EQ(seek.seen.size(), 1u);
        EXPECT_EQ(seek.seen[0].matchCount, 8191);
        EXPECT_TRUE(seek.seen[0].truncated);
        EXPECT_EQ(seek.seen[0].text.size(), 8191u);
        EXPECT_EQ(seek.seen[0].text.substr(0, 6), "\x03" "a\x04\x03" "a\x04");
    }
    // 8190 characters and one marker pair make 8192: that is not cut.
    RecordingSeek seek;
    seek.SetSearchString("b");
    seek.Run(dir.Write("edge.txt", std::string(8189, 'c') + "b\n"));
    ASSERT_EQ(seek.seen.size(), 1u);
    EXPECT_FALSE(seek.seen[0].truncated);
    EXPECT_EQ(seek.seen[0].text.size(), 8192u);
}

TEST_F(TextSeekTest, LinesAfterACutLineKeepTheirTrueNumbers)
{
    std::string text = std::string(20000, 'x') + "\nfirst\n" + std::string(9000, 'y') + "needle\nneedle\n";
    for (std::uint32_t options : {0u, unsigned(RegExpr)}) {
        RecordingSeek seek;
        seek.options = options;
        seek.SetSearchString("needle");
        seek.Run(dir.Write("cut.txt", text));
        ASSERT_EQ(seek.seen.size(), 2u);
        EXPECT_EQ(seek.seen[0].lineNo, 3);
        EXPECT_EQ(seek.seen[1].lineNo, 4);
    }
}

TEST_F(TextSeekTest, ATwentyMegabyteLineWithoutLineEndIsReadInPieces)
{
    std::string line(20u << 20, 'z');
    line.replace(line.size() - 10, 6, "needle");
    for (std::uint32_t options : {0u, unsigned(RegExpr)}) {
        RecordingSeek seek;
        seek.options = options;
        seek.SetSearchString("needle");
        EXPECT_EQ(seek.Run(dir.Write("huge.txt", line)), 1);
        ASSERT_EQ(seek.seen.size(), 1u);
        EXPECT_EQ(seek.seen[0].lineNo, 1);
        EXPECT_NE(seek.seen[0].text.find("\x03needle\x04"), std::string::npos);
    }
}

TEST_F(TextSeekTest, ARunOverSeveralFilesKeepsTheNamesOfFilesWithMatches)
{
    RecordingSeek seek;
    seek.SetSearchString("hit");
    std::string a = dir.Write("a.txt", "hit\n");
    std::string b = dir.Write("b.txt", "miss\n");
    std::string c = dir.Write("c.txt", "x\nhit hit\n");
    EXPECT_EQ(seek.Run(a), 1);
    EXPECT_EQ(seek.Run(b), 0);
    EXPECT_EQ(seek.Run(c), 2);
    EXPECT_EQ(seek.fileList, (std::vector<std::string>{a, c}));
    EXPECT_EQ(seek.seen.back().fileIndex, 1);
    EXPECT_EQ(seek.seen.back().lineNo, 2);
    EXPECT_EQ(seek.filesMatched, 2);
    EXPECT_EQ(seek.totalMatches, 3);
    EXPECT_EQ(seek.fd, -1);
}

TEST_F(TextSeekTest, EveryFormatIsSearchedThroughItsOwnReader)
{
    const std::pair<const char*, std::string> files[] = {
        {"dos", "one\r\ntwo key\r\n"},
        {"utf8", "\xEF\xBB\xBF" "one\ntwo key\n"},
        {"utf16le", "\xFF\xFE" "o\0n\0e\0\n\0t\0w\0o\0 \0k\0e\0y\0\n\0"s},
        {"utf16be", "\0o\0n\0e\0\n\0t\0w\0o\0 \0k\0e\0y"s},
    };
    for (const auto& [name, bytes] : files) {
        RecordingSeek seek;
        seek.SetSearchString("key");
        EXPECT_EQ(seek.Run(dir.Write(name, bytes)), 1) << name;
        ASSERT_EQ(seek.seen.size(), 1u) << name;
        EXPECT_EQ(Show(seek.seen[0].text), "two [key]") << name;
        EXPECT_EQ(seek.seen[0].lineNo, 2) << name;
    }
}

TEST_F(TextSeekTest, AFileThatCannotBeOpenedBecomesAnErrorReport)
{
    RecordingSeek seek;
    seek.SetSearchString("x");
    std::string missing = dir / "missing.txt";
    seek.format = tf::Ascii;
    EXPECT_EQ(seek.Search(missing.c_str(), nullptr, KeepOptions), -1);
    ASSERT_EQ(seek.seen.size(), 1u);
    EXPECT_EQ(seek.seen[0].lineNo, 0);
    EXPECT_EQ(seek.seen[0].matchCount, 0);
    EXPECT_EQ(seek.seen[0].text,
              "*** Could not open input file \"" + missing + "\" ***\n ***Problem: No such file or directory");
    EXPECT_EQ(seek.Run(dir.Write("next.txt", "x\n")), 1);
}

// A read that fails part way through a file (here a socket whose peer went away with data of
// its own unread: Linux then fails the next read with ECONNRESET once the data sent is read)
// ends the file with an error report after the lines found before it, and Search fails.
TEST_F(TextSeekTest, AReadThatFailsInTheMiddleOfAFileBecomesAnErrorReport)
{
    for (std::uint32_t options : {0u, 0u | IgnoreCase, 0u | RegExpr, 0u | AllLines}) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        const std::string text = "a hit\n" + std::string(3000, '-') + "\nanother hit\nno match here\n";
        ASSERT_EQ(write(ends[0], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ASSERT_EQ(write(ends[1], "unread", 6), 6);
        close(ends[0]);

        RecordingSeek seek;
        seek.options = options;
        seek.SetSearchString("hit");
        seek.format = tf::Ascii;
        seek.fd = ends[1];
        EXPECT_EQ(seek.Search("socket", nullptr, KeepOptions), -1) << options;
        EXPECT_EQ(seek.fd, -1) << "the file is closed";
        ASSERT_FALSE(seek.seen.empty());
        EXPECT_EQ(seek.seen.back().lineNo, 0);
        EXPECT_EQ(seek.seen.back().text,
                  "*** Could not read input file \"socket\" ***\n ***Problem: Connection reset by peer");
        std::vector<int> lines;
        for (std::size_t i = 0; i + 1 < seek.seen.size(); ++i)
            lines.push_back(seek.seen[i].lineNo);
        const std::vector<int> expected = (options & AllLines) ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{1, 3};
        EXPECT_EQ(lines, expected) << options;
        EXPECT_EQ(seek.filesMatched, 1);
        EXPECT_EQ(seek.Run(dir.Write("next.txt", "hit\n")), 1) << "the next file is read afresh";
    }
}

TEST_F(TextSeekTest, MessagesForMissingStringsAndUnknownFormats)
{
    MessageRecorder boxes;
    RecordingSeek seek;
    EXPECT_EQ(seek.SetSearchString(""), nullptr);
    EXPECT_EQ(seek.Search(dir.Write("f.txt", "x\n").c_str(), nullptr, KeepOptions), -1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"A null search string has been specified",
                                                       "No 'grep' search string has been specified"}));
    boxes.Clear();

    seek.SetSearchString("x");
    seek.SetFileName("");
    EXPECT_EQ(seek.Search(nullptr, nullptr, KeepOptions), -1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"No 'grep' file path has been specified"}));
    boxes.Clear();

    seek.format = 0;
    EXPECT_EQ(seek.Search(dir.Write("g.txt", "axa\n").c_str(), nullptr, KeepOptions), 1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
        "TGrepTextSeek::Search: the file format should have been ascertained by now. Please inform Marrowby"}));
    EXPECT_EQ(seek.format, tf::Ascii | tf::Unix);
}

TEST_F(TextSeekTest, ARegularExpressionThatDoesNotCompileIsRefused)
{
    MessageRecorder boxes;
    RecordingSeek seek;
    seek.options = RegExpr;
    EXPECT_EQ(seek.SetSearchString("a\\("), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text,
              "RegEx function re_compile_pattern() could not compile the pattern buffer needed for the regular "
              "expression search mechanisms:\nUnmatched ( or \\(");
    EXPECT_EQ(seek.Search(dir.Write("f.txt", "a(\n").c_str(), nullptr, KeepOptions), -1)
        << "nothing half-prepared is searched with";

    EXPECT_NE(seek.SetSearchString("a\\(b\\)"), nullptr) << "a later string compiles again";
    EXPECT_EQ(seek.Run(dir.Write("g.txt", "ab\n")), 1);
}

TEST_F(TextSeekTest, ChangedOptionsPrepareTheStoredStringAgain)
{
    RecordingSeek seek;
    seek.SetSearchString("A.C");
    std::string path = dir.Write("f.txt", "abc A.C\n");
    seek.format = tf::Ascii | tf::Unix;
    EXPECT_EQ(seek.Search(path.c_str(), nullptr, 0), 1);
    seek.format = tf::Ascii | tf::Unix;
    EXPECT_EQ(seek.Search(path.c_str(), nullptr, RegExpr | IgnoreCase), 2);
}

TEST_F(TextSeekTest, StopRequestsAreSeenEvery256Lines)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "line hit\n";
    std::string path = dir.Write("f.txt", text);
    RecordingSeek plain;
    plain.SetSearchString("hit");
    plain.stopAt = 512;
    EXPECT_EQ(plain.Run(path), 512);
    EXPECT_EQ(plain.progress, (std::vector<int>{0, 256, 512}));

    RecordingSeek regex;
    regex.options = RegExpr;
    regex.SetSearchString("h.t");
    regex.stopAt = 256;
    EXPECT_EQ(regex.Run(path), 256);
    EXPECT_EQ(regex.progress, (std::vector<int>{256}));
}

TEST_F(TextSeekTest, AFalseReportEndsTheFileWithoutCountingTheLine)
{
    RecordingSeek seek;
    seek.SetSearchString("hit");
    seek.keepGoing = false;
    EXPECT_EQ(seek.Run(dir.Write("f.txt", "hit\nhit\n")), 0);
    EXPECT_EQ(seek.seen.size(), 1u);
    EXPECT_EQ(seek.totalMatches, 0);
}

TEST(StripMarkers, RemovesMarkersAndKindBytes)
{
    char out[32];
    EXPECT_STREQ(StripMarkers("\x02" "a\x03" "b\x04" "c\x01", out), "abc");
    char inPlace[] = "\x03x\x04y";
    EXPECT_STREQ(StripMarkers(inPlace, nullptr), "xy");
}

// A list that shows no highlights gets the report's line without marks: the very bytes its marked
// text gives without them, also where the line holds bytes 1 to 4 and where it is cut (the cut
// counts the marks).
TEST(ReportText, WithoutHighlightsIsTheMarkedTextWithoutItsMarks)
{
    std::mt19937 random(20261215);
    const std::string alphabet("ab\x01\x02\x03\x04\x05 \t\xe9", 10);
    for (int round = 0; round < 400; ++round) {
        const std::size_t sizes[] = {0, 1, 7, 100, 8185, 8191, 8192, 8200, 12000};
        std::string line(sizes[random() % std::size(sizes)], ' ');
        for (char& c : line)
            c = alphabet[random() % alphabet.size()];
        std::vector<MatchRange> matches;
        for (std::size_t at = random() % 64; at < line.size(); at += 1 + random() % 2000) {
            const std::size_t end = std::min(line.size(), at + random() % 6);
            matches.push_back({at, end});
            at = end;
        }
        TSeekReport report;
        report.line = line;
        report.matches = matches;
        report.truncated = line.size() > 8191 && random() % 2;
        report.newLine = line;
        report.newMatches = matches;
        std::string marked, plain, expected;
        AppendReportText(report, marked);
        AppendUnmarkedText(marked, expected);
        AppendReportText(report, plain, false);
        ASSERT_EQ(plain, expected) << "round " << round;
        marked.clear(), plain.clear(), expected.clear();
        AppendReportNewText(report, marked);
        AppendUnmarkedText(marked, expected);
        AppendReportNewText(report, plain, false);
        ASSERT_EQ(plain, expected) << "round " << round;
    }
}

}  // namespace

namespace {

// Lines without a possible match are passed over in bulk; every option must report exactly what
// reading line by line reports (AllLines reads every line), whatever the block boundaries.
TEST(TextSeekBulk, ReportsExactlyWhatLineByLineReadingReports)
{
    std::mt19937 random(7);
    const char* pieces[] = {"needle", "NEEDLE", "need", "le", " ", "\t", "x", "\r", "needles", "_needle", "\r\n", "\n", "\n", "\n"};
    std::string text;
    for (int i = 0; i < 6000; ++i) {
        if (random() % 400 == 0) {
            // Lines around the length limit, and far beyond it.
            std::size_t length = random() % 2 ? 8180 + random() % 24 : 8191 + random() % 20000;
            text += "\n" + std::string(length, 'q') + (random() % 2 ? "needle" : "");
        }
        text += pieces[random() % (sizeof pieces / sizeof *pieces)];
    }
    // A long stretch of lines that no search here can match: passed over in steps of many lines.
    for (int i = 0; i < 2000; ++i)
        text += i % 7 ? "qq\n" : "q\r\n";
    for (std::size_t length = 8185; length < 8215; ++length)
        text += std::string(length, 'q') + (length % 3 ? "\n" : "\r\n");
    text += "needle\n";
    TempDir dir;
    std::string path = dir.Write("mixed.txt", text);
    // Plain searches, and regular expressions with fixed strings in every alternative, with none,
    // and with groups.
    std::vector<std::pair<std::uint32_t, const char*>> searches;
    for (std::uint32_t options : {0u, 0u + IgnoreCase, 0u + WholeWord, 0u + (IgnoreCase | WholeWord), 0u + FilenameOnly})
        searches.emplace_back(options, "needle");
    // (A leading class that long runs of one letter satisfy costs the library time per start
    // position, so the class here leaves out that letter.)
    for (const char* pattern : {"ne*dle\\|NEED", "[^q ]*dle", "e+d", "\\(ne\\)+edle", "e\r*$", "\\bn[^q]"})
        for (std::uint32_t options : {0u + RegExpr, 0u + (RegExpr | IgnoreCase), 0u + (RegExpr | WholeWord)})
            searches.emplace_back(options, pattern);
    const std::size_t blockSizes[] = {7, 4096, 0};
    std::size_t reportsCompared = 0;
    for (std::size_t block : blockSizes) {
        for (const auto& [options, search] : searches) {
            RecordingSeek bulk;
            RecordingSeek unfollowed;
            RecordingSeek lineByLine;
            if (block)
                for (RecordingSeek* seek : {&bulk, &unfollowed, &lineByLine})
                    seek->lineReader.blockSize = block;
            bulk.options = options;
            bulk.SetSearchString(search);
            bulk.Run(path);
            // Without progress to show, lines are passed over in far larger steps.
            unfollowed.followsProgress = false;
            unfollowed.options = options;
            unfollowed.SetSearchString(search);
            unfollowed.Run(path);
            lineByLine.options = options | AllLines;
            lineByLine.SetSearchString(search);
            lineByLine.Run(path);
            std::vector<std::string> expected, actual, actualUnfollowed;
            for (const Seen& s : lineByLine.seen)
                if (s.matchCount > 0)
                    expected.push_back(std::to_string(s.lineNo) + ":" + std::to_string(s.matchCount) + ":" + s.text);
            for (const Seen& s : bulk.seen)
                actual.push_back(std::to_string(s.lineNo) + ":" + std::to_string(s.matchCount) + ":" + s.text);
            for (const Seen& s : unfollowed.seen)
                actualUnfollowed.push_back(std::to_string(s.lineNo) + ":" + std::to_string(s.matchCount) + ":" + s.text);
            EXPECT_TRUE(actualUnfollowed == actual) << search << ", options " << options << ", block " << block
                                                    << ", progress not followed";
            if (options & FilenameOnly) {
                ASSERT_EQ(actual.size(), 1u);
                EXPECT_EQ(actual[0].substr(0, actual[0].find(':')), expected[0].substr(0, expected[0].find(':')));
                continue;
            }
            reportsCompared += expected.size();
            EXPECT_TRUE(actual == expected) << search << ", options " << options << ", block " << block << ": " << actual.size()
                                            << " reports against " << expected.size();
            EXPECT_EQ(bulk.totalMatches, lineByLine.totalMatches);
            EXPECT_EQ(bulk.progress, lineByLine.progress) << "options " << options << ", block " << block;
        }
    }
    EXPECT_GT(reportsCompared, 10000u);
}

}  // namespace

namespace {

using namespace std::string_literals;

// A seek over a file taken as 8-bit text without a format check, so that lines may hold 0 bytes.
struct AsciiRun {
    AsciiRun(const std::string& path, const char* search, std::uint32_t options)
    {
        seek.options = options;
        seek.SetSearchString(search);
        seek.format = tf::Ascii;
        seek.Search(path.c_str(), nullptr, KeepOptions);
        for (const Seen& s : seek.seen)
            if (s.matchCount > 0)
                reports.push_back(std::to_string(s.lineNo) + ":" + std::to_string(s.matchCount) + ":" + s.text);
    }
    RecordingSeek seek;
    std::vector<std::string> reports;
};

// Carriage returns before a line end and 0 bytes inside a line are not part of the line: '$'
// matches before them when lines are passed over in bulk just as when they are read one by one.
TEST(TextSeekBulk, LineEndsAndZeroBytesMatchAsInLineByLineReading)
{
    const struct {
        const char* pattern;
        std::string text;
        int matches;
    } cases[] = {
        {"\\(foo\\|bar\\)$", "call foo\r\nx bar\r\n"s, 2},
        {"\\(foo\\|bar\\)$", "call foo\r\r\r\nx\nx bar\0tail\n"s, 2},
        {"\\(o\\|r\\)$", std::string(300, '\n') + "foo\r\n" + std::string(300, '\n') + "bar\0\n"s, 2},
        {"\\(o\\|r\\)\\>", "foo\0x\nbar\r\n"s, 2},
        {"\\bx\\|\\By", "x\0\nay\r\n"s, 2},
        {"^\\(x\\|y\\)", "\0x\ny\r\n"s, 1},
        {"\\(x\\|y\\)\\'", "x\r\ny"s, 2},
        {"\\`\\(x\\|y\\)", "ax\nx"s, 1},
        {"[^a]*$", "a\r\n\0\n"s, 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.Write("f.txt", c.text);
        for (std::uint32_t options : {0u + RegExpr, 0u + (RegExpr | WholeWord), 0u + (RegExpr | IgnoreCase)}) {
            AsciiRun bulk(path, c.pattern, options);
            AsciiRun lineByLine(path, c.pattern, options | AllLines);
            EXPECT_EQ(bulk.reports, lineByLine.reports) << c.pattern << ", options " << options;
            if (options != (RegExpr | WholeWord)) {
                EXPECT_EQ(bulk.seek.totalMatches, c.matches) << c.pattern << ", options " << options;
            }
        }
    }
}

// Back-references can take long over one line: the search never looks at more than one line at
// a time, and with such a pattern progress is shown (and a stop request seen) after any line once
// the interval has passed, not only every 256 lines.
TEST(TextSeekBulk, BackReferencesSearchLineByLineAndStopBetweenLines)
{
    TempDir dir;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += i == 150 ? "abab\n" : "ab\n";
    std::string path = dir.Write("f.txt", text);
    // Every line holds the one string that every match of the first pattern holds ("a").
    for (const char* pattern : {"\\(a\\)b*\\1", "\\(ab\\)ab"}) {
        RecordingSeek seek;
        seek.options = RegExpr;
        seek.SetSearchString(pattern);
        seek.slowProgressInterval = 0;
        seek.Run(path);
        ASSERT_EQ(seek.seen.size(), 1u) << pattern;
        EXPECT_EQ(seek.seen[0].lineNo, 151);
        if (HoldsBackReference(pattern)) {
            EXPECT_EQ(seek.progress.size(), 300u) << "a progress point after each line";
        } else {
            EXPECT_EQ(seek.progress, (std::vector<int>{256})) << "lines are passed over in bulk";
        }
    }
    RecordingSeek stopped;
    stopped.options = RegExpr;
    stopped.SetSearchString("\\(a\\)b*\\1");
    stopped.slowProgressInterval = 0;
    stopped.stopAt = 3;
    stopped.Run(path);
    EXPECT_EQ(stopped.progress, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(stopped.seen.empty());
}

}  // namespace
