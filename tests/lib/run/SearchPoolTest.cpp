// A run whose files are searched by worker threads lists exactly what a run on one thread lists,
// stops promptly, and survives a regular expression on which the library does not answer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "RecordingSink.h"
#include "run/SearchRun.h"
#include "SearchTree.h"
#include "TempDir.h"

namespace {

using Entries = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// A back-reference pattern that the library takes minutes to decide on the line below: every
// string a match must hold is there, so nothing but the library can tell.
const char kSlowPattern[] = "\\(.*\\)*\\1\\1x";
std::string SlowLine()
{
    return "x" + std::string(3000, 'a') + "\n";
}

// Stops the run (as a second start does) at a chosen dispatch.
class StoppingHost : public TSearchHost {
public:
    void DispatchPending(DispatchPoint point) override
    {
        if ((point == DispatchPoint::AfterFile && ++files == stopAfterFiles) ||
            (point == DispatchPoint::Progress && !stopAtProgress.empty() && stopAt == Clock::time_point() &&
             status.find(stopAtProgress) != std::string::npos)) {
            stopAt = Clock::now();
            run->RequestStop();
        }
    }
    TSearchRun* run = nullptr;
    int files = 0;
    int stopAfterFiles = -1;
    // Stops at the first progress that names this (its file is being searched), when not empty.
    std::string stopAtProgress;
    std::string status;
    bool ShowsProgress() const override { return !stopAtProgress.empty(); }
    void SetStatusText(const char* text) override { status = text; }
    Clock::time_point stopAt;
};

struct Search {
    explicit Search(TSearchRequest given) : request(std::move(given)) { host.run = &run; }
    RunOutcome Run()
    {
        TSearchRequest copy = request;
        return run.RunSearch(copy, seek, 0, false);
    }
    TSearchRequest request;
    RecordingSink sink;
    StoppingHost host;
    TSearchRun run{sink, host};
    TSFTextSeek seek{run};
};

TSearchRequest Request(const std::string& text, const std::string& start, std::uint32_t options, int workers)
{
    TSearchRequest request{text, "*", start, options | SubDirs};
    request.workers = workers;
    return request;
}

TEST(SearchPool, ListsWhatARunOnOneThreadLists)
{
    TempDir dir;
    SearchTree tree = WriteSearchTree(dir, "tree", 7);
    struct Case {
        const char* text;
        std::uint32_t options;
    };
    const Case cases[] = {
        {"needle", 0},
        {"needle", IgnoreCase | WholeWord},
        {"needle", FilenameOnly | IgnoreCase},
        {"needle", AsciiOnly},
        {"ne*dle\\|hay\\>", RegExpr},
        {"^needle\\|stack$", RegExpr | IgnoreCase},
        {"ne*dle", RegExpr | WholeWord},
        {"\\(e\\)\\1", RegExpr | FilenameOnly},
    };
    for (const Case& c : cases) {
        Search alone(Request(c.text, tree.root, c.options, 0));
        EXPECT_EQ(alone.Run(), RunOutcome::Completed);
        for (int workers : {1, 3}) {
            Search pooled(Request(c.text, tree.root, c.options, workers));
            EXPECT_EQ(pooled.Run(), RunOutcome::Completed);
            EXPECT_GT(alone.sink.entries.size(), 10u);
            EXPECT_TRUE(pooled.sink.entries == alone.sink.entries) << c.text << " with " << workers << " workers";
            EXPECT_EQ(pooled.run.unreadable, alone.run.unreadable);
            EXPECT_EQ(pooled.run.maxLineNo, alone.run.maxLineNo);
            EXPECT_EQ(pooled.seek.fileList, alone.seek.fileList);
            EXPECT_EQ(pooled.run.runResult.filesSearched, alone.run.runResult.filesSearched);
            EXPECT_EQ(pooled.run.runResult.totalMatches, alone.run.runResult.totalMatches);
        }
    }
}

// Entries of a stopped run, without the closing lines: the notes of the stop and the summary.
Entries ListedBeforeTheEnd(const Entries& entries, std::size_t closing)
{
    return Entries(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(std::min(closing, entries.size())));
}

TEST(SearchPool, AStopEndsTheRunWithCompleteEntriesInOrder)
{
    TempDir dir;
    SearchTree tree = WriteSearchTree(dir, "tree", 11);
    Search whole(Request("needle", tree.root, 0, 0));
    whole.Run();
    for (int stopAfter : {1, 40, 200}) {
        Search stopped(Request("needle", tree.root, 0, 4));
        stopped.host.stopAfterFiles = stopAfter;
        EXPECT_EQ(stopped.Run(), RunOutcome::Aborted);
        const Entries& entries = stopped.sink.entries;
        ASSERT_GE(entries.size(), 3u);
        EXPECT_EQ(entries[entries.size() - 3], "N:*********** USER ABORTED SEARCH ! ***********");
        EXPECT_EQ(entries[entries.size() - 2], "N:");
        std::size_t closing = 3;
        if (entries.size() > 3 && entries[entries.size() - 4].find("did not finish") != std::string::npos)
            ++closing;
        // What was listed is what the whole run lists up to there, entry for entry.
        Entries listed = ListedBeforeTheEnd(entries, closing);
        ASSERT_LT(listed.size(), whole.sink.entries.size());
        EXPECT_TRUE(std::equal(listed.begin(), listed.end(), whole.sink.entries.begin())) << "stopped after " << stopAfter;
        EXPECT_LT(stopped.run.runResult.filesSearched, whole.run.runResult.filesSearched);
    }
}

TEST(SearchPool, StopEndsTheRunAtOnceWhileTheLibraryDoesNotAnswer)
{
    TempDir dir;
    std::string slow = dir.Write("slow.txt", "first x\n" + SlowLine() + "last x\n");
    Search search(Request(kSlowPattern, dir.Path(), RegExpr, 2));
    search.host.stopAtProgress = "slow.txt";
    EXPECT_EQ(search.Run(), RunOutcome::Aborted);
    const auto afterStop = Clock::now() - search.host.stopAt;
    EXPECT_LT(afterStop, std::chrono::seconds(1));
    // The entries the stuck worker gathered before the line are kept.
    EXPECT_EQ(search.sink.entries, (Entries{
                                       "L:" + slow + " (ascii, Unix)",
                                       "M1#0:[first x]",
                                       "E:*** The search of \"" + slow + "\" did not finish ***",
                                       "N:*********** USER ABORTED SEARCH ! ***********",
                                       "N:",
                                       "N:----1 match(es) found in 1 file(s). 1 file(s) searched----",
                                   }));
    EXPECT_EQ(search.run.runResult.workersLeft, 1);
}

TEST(SearchPool, ALineTheLibraryTakesTooLongOnIsGivenUpAndTheRunGoesOn)
{
    TempDir dir;
    std::string slow = dir.Write("a/slow.txt", "one\n" + SlowLine() + "x\n");
    std::string next = dir.Write("b/next.txt", "x marks\n");
    TSearchRequest request = Request(kSlowPattern, dir.Path(), RegExpr, 1);
    request.lineTimeLimit = 200;
    Search search(request);
    EXPECT_EQ(search.Run(), RunOutcome::Completed);
    EXPECT_EQ(search.sink.entries, (Entries{
                                       "E:*** \"" + slow + "\": the regular expression took too long on line 2 ***",
                                       "L:" + next + " (ascii, Unix)",
                                       "M1#0:[x] marks",
                                       "N:",
                                       "N:----1 match(es) found in 1 file(s). 2 file(s) searched----",
                                   }));
    EXPECT_EQ(search.run.unreadable, 1);
    EXPECT_EQ(search.run.runResult.workersLeft, 1);
}

}  // namespace
