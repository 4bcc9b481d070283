/*
 * Runs whole searches over files in temporary directories and compares what they leave behind: the
 * outcome, the counters and the list of entries. The fixture ties one request, host, sink and seek
 * to a run; a test writes files, calls Run, then reads entries as strings whose first letter tells
 * the kind: L for a location, M for a match, E for an error, N for a note. The host is called back
 * during the run and can stop it or delete a file from there. The last test runs two independent
 * searches on separate threads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "MessageRecorder.h"
#include "RecordingSink.h"
#include "run/SearchRun.h"
#include "TempDir.h"

namespace {

using namespace std::string_literals;
using Entries = std::vector<std::string>;

// Notes what the run tells its host and interferes from inside the dispatch call. The pointers are
// borrowed: the fixture sets them before each run, and a null sink only skips the publishing
// check.
class RecordingHost : public TSearchHost {
public:
    void FocusSearchString() override { focus = "search"; }
    void FocusFileSpec() override { focus = "specs"; }
    void RunEnded(int maxLineNo) override { widest = maxLineNo; }
    void DispatchPending(DispatchPoint point) override
    {
        // A batch holds the entry count at the time of publishing, so a last batch that differs
        // from the current count means entries were listed but not yet published. Before the first
        // batch, one entry is enough.
        if (sink && (sink->batches.empty() ? !sink->entries.empty() : sink->batches.back() != sink->entries.size()))
            ++unpublishedAtDispatch;
        if (point != DispatchPoint::AfterFile)
            return;
        ++files;
        // The default of -1 is never reached, because files counts up from 0.
        if (files == stopAfterFiles)
            run->RunSearch(*request, *seek, 0, false);  // a second start is a stop request
        if (files == 1 && !removeAfterFirstFile.empty())
            unlink(removeAfterFirstFile.c_str());
    }
    std::string removeAfterFirstFile;
    RecordingSink* sink = nullptr;
    int unpublishedAtDispatch = 0;
    std::string focus;
    int widest = -1;
    int files = 0;
    int stopAfterFiles = -1;
    TSearchRun* run = nullptr;
    TSearchRequest* request = nullptr;
    TGrepTextSeek* seek = nullptr;
};

class SearchRunTest : public ::testing::Test {
protected:
    // Wires the host before the run starts, since the dispatch calls use these pointers.
    // host.files is not reset here, so a test that runs twice and depends on that count must reset
    // it itself.
    RunOutcome Run(const std::string& text, const std::string& specs, const std::string& start, std::uint32_t options = 0)
    {
        request = {text, specs, start, options};
        host.run = &run;
        host.sink = &sink;
        host.request = &request;
        host.seek = &seek;
        return run.RunSearch(request, seek, 0, false);
    }
    Entries& entries() { return sink.entries; }

    TempDir dir;
    MessageRecorder boxes;
    RecordingSink sink;
    RecordingHost host;
    // The order of these members matters: run is built on sink and host, and seek on run, so each
    // is constructed after what it refers to and destroyed before it.
    TSearchRun run{sink, host};
    TSFTextSeek seek{run};
    TSearchRequest request;
};

TEST_F(SearchRunTest, ListsLocationsMatchesErrorsAndTheSummary)
{
    std::string a = dir.Write("a.txt", "one\nneedle two\n" + std::string(9, '\n') + "x needle needle\n");
    std::string b = dir.Write("b.txt", "nothing\r\n");
    std::string bin = dir.Write("logo.bmp", "\x01\x02\x03\x04");
    std::string empty = dir.Write("empty.txt", "");
    // The s suffix keeps the embedded zero bytes; a plain literal would be cut at the first one
    // when turned into a string.
    std::string wide = dir.Write("wide.txt", "\xFF\xFE" "n\0e\0e\0d\0l\0e\0\r\0\n\0"s);
    std::string missing = dir / "missing.txt";
    EXPECT_EQ(Run("needle", "*", a + ";" + b + ";" + bin + ";" + empty + ";" + wide), RunOutcome::Completed);
    // In M12#0 the first number is the line and the second the index among files with matches: a
    // is 0 and wide is 1, since the files between them match nothing. The summary adds 1 + 2 + 1
    // matches in 2 files, while all 5 files count as searched, the refused and the empty one
    // included.
    EXPECT_EQ(entries(), (Entries{
                             "L:" + a + " (ascii, Unix)",
                             "M2#0:[needle] two",
                             "M12#0:x [needle] [needle]",
                             "E:*** File \"" + bin + "\" is not text. Unprintable character '\x01' (ascii code 1, hex 0x1) found at file offset 0",
                             "L:" + wide + " (Unicode, little-endian, with Byte Order Mark)",
                             "M1#1:[needle]",
                             "N:",
                             "N:----4 match(es) found in 2 file(s). 5 file(s) searched----",
                         }));
    EXPECT_EQ(host.widest, 12);
    EXPECT_EQ(run.currentSeek, &seek);
    // Entries are published in batches, everything before each dispatch point and at the end.
    EXPECT_EQ(host.unpublishedAtDispatch, 0);
    EXPECT_EQ(sink.batches.back(), entries().size());
    // Eight entries allow at most 11 batches.
    EXPECT_LT(sink.batches.size(), entries().size() + 4);
}

TEST_F(SearchRunTest, EmptyTokensAreSkippedAndCountsAddUpOverStartEntries)
{
    for (int i = 0; i < 3; ++i)
        dir.Write("one/f" + std::to_string(i) + ".txt", "x\n");
    for (int i = 0; i < 4; ++i)
        dir.Write("two/g" + std::to_string(i) + ".txt", "x\n");
    // The doubled separator yields an empty token between the folders. 3 files and then 4 must
    // give 7, which fails if a start entry resets the counters.
    Run("x", "*.txt", dir / "one" + ";;" + dir / "two");
    EXPECT_EQ(entries().back(), "N:----7 match(es) found in 7 file(s). 7 file(s) searched----");

    // With nothing but empty tokens there is no message box, and no blank note ahead of the
    // summary.
    Run("x", "*.txt", ";");
    EXPECT_EQ(entries(), (Entries{"N:----0 match(es) found in 0 file(s). 0 file(s) searched----"}));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SearchRunTest, BadInputEndsWithTheSummaryOnly)
{
    dir.Write("a.txt", "x\n");
    EXPECT_EQ(Run("", "*", dir.Path()), RunOutcome::SearchTextRefused);
    EXPECT_EQ(host.focus, "search");
    EXPECT_EQ(entries(), (Entries{"N:----0 match(es) found in 0 file(s). 0 file(s) searched----"}));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"A null search string has been specified"}));
    boxes.Clear();

    // Two start entries but one message: a missing file spec ends the run instead of being
    // reported for each entry.
    EXPECT_EQ(Run("x", "", dir.Path() + ";" + dir.Path()), RunOutcome::NoFileSpec);
    EXPECT_EQ(host.focus, "specs");
    EXPECT_EQ(entries(), (Entries{"N:----0 match(es) found in 0 file(s). 0 file(s) searched----"}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text,
              "No file spec was specified. Click the Help button to see the relevant Help page. This will show you the "
              "best way to specify directories and file specs");
    EXPECT_EQ(boxes.messages[0].caption, "Sifton");
    boxes.Clear();

    EXPECT_EQ(Run("x\\(", "*", dir.Path(), RegExpr), RunOutcome::SearchTextRefused);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.messages[0].text.find("Unmatched ( or \\("), std::string::npos);
}

TEST_F(SearchRunTest, AStartEntryThatDoesNotExistIsSkipped)
{
    std::string a = dir.Write("a.txt", "x\n");
    // The bad entry comes first, so the match in a.txt proves that the run goes on to the next
    // one.
    Run("x", "*", "no/such/place;" + a);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"The file-finder object could not find the path \"no/such/place\""}));
    EXPECT_EQ(entries().back(), "N:----1 match(es) found in 1 file(s). 1 file(s) searched----");
}

TEST_F(SearchRunTest, ASpecThatMatchesNothingIsAnErrorLine)
{
    dir.Write("a.txt", "x\n");
    Run("x", "*.cpp", dir.Path());
    ASSERT_EQ(entries().size(), 3u);
    // Searching backwards from position 0 can only succeed at the very start, so this tests the
    // prefix and leaves the rest of the line open.
    EXPECT_EQ(entries()[0].rfind("E:******** No files matching ", 0), 0u) << entries()[0];
}

TEST_F(SearchRunTest, FilenameOnlyGivesOneLocationEntryPerFile)
{
    std::string a = dir.Write("a.txt", "x x\nx\nx\n");
    // The file holds four matches on three lines, yet one is counted, because the search of the
    // file ends at its first match. The location entry carries the line and file index itself.
    Run("x", "*", a, FilenameOnly);
    EXPECT_EQ(entries(), (Entries{"L1#0:" + a + " (ascii, Unix)", "N:",
                                  "N:----1 match(es) found in 1 file(s). 1 file(s) searched----"}));
}

TEST_F(SearchRunTest, AsciiOnlySkipsTheFormatCheck)
{
    // A leading byte 1 is what gets logo.bmp refused in the first test. Here the file is searched,
    // and its location entry names no format.
    std::string bin = dir.Write("b.dat", "\x01x\x02\n");
    Run("x", "*", bin, AsciiOnly);
    EXPECT_EQ(entries().front(), "L:" + bin);
}

// Devices, fifos and sockets never pass for text: with or without the format check each gets
// the same error line, and nothing reads them (a link to /dev/zero would never end).
TEST_F(SearchRunTest, AsciiOnlyNeverReadsDevicesFifosOrSockets)
{
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = dir / "sock.txt";
    // The path must be shorter than sun_path so that a zero of the initialised address still ends
    // it after the copy.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    dir.Write("text.txt", "needle\n");

    // Reads the list as it stands when called and returns a copy, so the first result survives the
    // second run.
    auto errors = [this] {
        Entries lines;
        for (const std::string& entry : entries())
            if (entry[0] == 'E')
                lines.push_back(entry);
        return lines;
    };
    Run("needle", "*", dir.Path());
    Entries checked = errors();
    // One error each for the link, the fifo and the socket; text.txt adds none and supplies the
    // single match checked at the end.
    EXPECT_EQ(checked.size(), 3u);
    Run("needle", "*", dir.Path(), AsciiOnly);
    EXPECT_EQ(errors(), checked);
    EXPECT_EQ(seek.totalMatches, 1);
    close(listener);
}

TEST_F(SearchRunTest, ASecondStartDuringTheRunStopsIt)
{
    for (int i = 0; i < 5; ++i)
        dir.Write("f" + std::to_string(i) + ".txt", "x\n");
    // The nested start comes from the dispatch after the second file, when that file is already
    // counted, so the summary shows 2 of the 5 files.
    host.stopAfterFiles = 2;
    EXPECT_EQ(Run("x", "*", dir.Path()), RunOutcome::Aborted);
    ASSERT_GE(entries().size(), 3u);
    std::size_t n = entries().size();
    EXPECT_EQ(entries()[n - 3], "N:*********** USER ABORTED SEARCH ! ***********");
    EXPECT_EQ(entries()[n - 2], "N:");
    EXPECT_EQ(entries()[n - 1], "N:----2 match(es) found in 2 file(s). 2 file(s) searched----");
    EXPECT_FALSE(run.Running());
}

// A directory's names are read before its files are searched; a file removed meanwhile (by
// another program) is passed over, as if the walk had come after the removal.
TEST_F(SearchRunTest, AFileRemovedAfterTheListingIsPassedOver)
{
    for (std::uint32_t options : {0u, std::uint32_t(AsciiOnly)}) {
        SCOPED_TRACE(options);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            dir.Write(name, "x\n");
        // Without this reset the second round would never see a count of 1, and b.txt would stay
        // in place.
        host.files = 0;
        host.removeAfterFirstFile = dir / "b.txt";
        EXPECT_EQ(Run("x", "*", dir.Path(), options), RunOutcome::Completed);
        for (const std::string& entry : entries())
            EXPECT_NE(entry[0], ekError) << entry;
        EXPECT_EQ(run.unreadable, 0);
        // The 2 relies on b.txt not being searched first: removed after its own search, it would
        // still have been counted, giving 3.
        EXPECT_EQ(run.runResult.totalMatches, 2);
    }
}

TEST_F(SearchRunTest, AFifoIsNotWaitedFor)
{
    // Nothing opens this fifo for writing, so a blocking open for reading would hang the test. It
    // still counts as a file searched.
    std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dir.Write("a.txt", "x\n");
    Run("x", "*", dir.Path());
    EXPECT_EQ(entries().back(), "N:----1 match(es) found in 1 file(s). 2 file(s) searched----");
}

TEST_F(SearchRunTest, SubDirectoriesAreWalkedOnlyWhenAsked)
{
    dir.Write("top.txt", "x\n");
    dir.Write("sub/deep.txt", "x\n");
    // This file would match too, but neither total below includes it, not even the one with
    // SubDirs.
    dir.Write(".git/objects.txt", "x\n");
    Run("x", "*.txt", dir.Path());
    EXPECT_EQ(entries().back(), "N:----1 match(es) found in 1 file(s). 1 file(s) searched----");
    Run("x", "*.txt", dir.Path(), SubDirs);
    EXPECT_EQ(entries().back(), "N:----2 match(es) found in 2 file(s). 2 file(s) searched----");
}

TEST(OptionLetters, UpperCaseSetsLowerCaseClearsAndUnknownLettersAreReported)
{
    MessageRecorder boxes;
    std::uint32_t options = IgnoreCase | RegExpr;
    // The two flags set at the start end up clear and two others set; the unknown Q adds a message
    // without undoing them.
    ApplyOptionLetters("iRwMQ", options);
    EXPECT_EQ(options, std::uint32_t(WholeWord | FilenameOnly));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
        "Invalid command line option ('Q') specified with the -o option. The allowed letters are: IiRrWwUuMmCcOo"}));
    ApplyOptionLetters("UCO", options);
    EXPECT_EQ(options, std::uint32_t(WholeWord | FilenameOnly | SuppressLineNos | SubDirs | AsciiOnly));
}

}  // namespace

namespace {

// The format check's first block is where the reader starts: lines across its end and files of
// every format larger than what it examines and what it reads are read whole.
TEST_F(SearchRunTest, FilesLargerThanTheFormatCheckAreSearchedWhole)
{
    // A zero high byte after each character makes little-endian UTF-16, correct only for ASCII
    // input as used here.
    auto utf16 = [](const std::string& s) {
        std::string out;
        for (char c : s)
            out += std::string(1, c) + '\0';
        return out;
    };
    std::string text;
    Entries expected;
    for (int i = 1; i <= 8000; ++i) {
        text += (i % 97 == 0 ? "line with key " : "plain line number ") + std::to_string(i) + "\r\n";
        if (i % 97 == 0)
            expected.push_back("M" + std::to_string(i));
    }
    // A shorter text would fit into the first block, and the test would no longer cover reading on
    // from there.
    ASSERT_GT(text.size(), static_cast<std::size_t>(kFormatReadSize));
    const std::pair<std::string, std::string> files[] = {
        {"dos.txt", text},
        {"utf8.txt", "\xEF\xBB\xBF" + text},
        {"utf16.txt", "\xFF\xFE" + utf16(text)},
    };
    for (const auto& [name, bytes] : files) {
        std::string path = dir.Write(name, bytes);
        Run("key", "*", path);
        Entries lines;
        for (const auto& e : entries())
            if (e[0] == 'M')
                lines.push_back(e.substr(0, e.find('#')));
        EXPECT_EQ(lines, expected) << name;
    }
}

}  // namespace

namespace {

// A tree of text files in several formats, with lines that cross the reader's blocks.
void WriteTree(TempDir& dir, const std::string& folder, unsigned seed)
{
    std::mt19937 random(seed);
    const char* words[] = {"needle", "Needle", "hay", "stack", "need", "le", " ", "\t", "\n", "\r\n", "needles"};
    for (int file = 0; file < 40; ++file) {
        std::string text;
        // About one file in three gets at least 150000 bytes; for the others the target is below
        // 4000.
        const std::size_t size = random() % 3 == 0 ? 150000 + random() % 150000 : random() % 4000;
        while (text.size() < size)
            text += words[random() % (sizeof words / sizeof *words)];
        // Files 0, 5 and so on up to 35, 8 of the 40, are written as 16-bit text.
        if (file % 5 == 0) {  // 16-bit text
            std::string wide = "\xFF\xFE";
            for (char c : text)
                wide += std::string(1, c) + '\0';
            text = wide;
        }
        dir.Write(folder + "/f" + std::to_string(file) + ".txt", text);
    }
}

struct TreeSearch {
    TreeSearch(std::string start, std::string text, std::uint32_t options) : request{std::move(text), "*", std::move(start), options | SubDirs} {}
    void Run() { run.RunSearch(request, seek, 0, false); }
    TSearchRequest request;
    RecordingSink sink;
    TSearchHost host;
    TSearchRun run{sink, host};
    TSFTextSeek seek{run};
};

// Each search owns its reader and its state: two at once in one process list exactly what each
// lists alone.
TEST(SearchRunConcurrency, TwoSearchesAtOnceListWhatEachListsAlone)
{
    TempDir dir;
    WriteTree(dir, "one", 1);
    WriteTree(dir, "two", 2);
    auto searches = [&] {
        // The members of a TreeSearch refer to one another, so the objects live on the heap, where
        // their addresses stay put while the vector grows.
        std::vector<std::unique_ptr<TreeSearch>> pair;
        pair.push_back(std::make_unique<TreeSearch>(dir / "one", "needle", IgnoreCase));
        pair.push_back(std::make_unique<TreeSearch>(dir / "two", "ne*dle\\|hay\\>", RegExpr));
        return pair;
    };
    auto alone = searches();
    for (auto& search : alone)
        search->Run();
    for (int round = 0; round < 3; ++round) {
        auto together = searches();
        std::thread first([&] { together[0]->Run(); });
        std::thread second([&] { together[1]->Run(); });
        first.join();
        second.join();
        // The sinks are read only after both joins, when no thread can still be writing to them.
        for (std::size_t i = 0; i < 2; ++i) {
            // Guards against two empty lists passing as equal.
            EXPECT_GT(alone[i]->sink.entries.size(), 40u);
            EXPECT_TRUE(together[i]->sink.entries == alone[i]->sink.entries) << "search " << i << ", round " << round;
        }
    }
}

}  // namespace
