#pragma once
// The search run: from a search text, file specs and start paths to the entries of the output
// list. It splits the start list, walks each entry with the file finder, checks every file's
// format, hands text files to a text seek and turns what the seek reports into entries. It knows
// nothing of windows: entries go to an output sink, and everything a window does around a run
// (status text, letting pending messages through, enabling controls) goes to a host.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SharedDirectory.h"
#include "walk/FileFind.h"
#include "search/GrepTextSeek.h"
#include "output/OutputEntry.h"
#include "run/SearchOptions.h"
#include "walk/Token.h"

class TSearchPool;

// Where the entries go: the main window's output list, or standard output. Entries arrive one by
// one and are shown in batches: the run calls PublishEntries before every point where it lets
// pending messages through and at its end, so that a view is told once per batch.
class TOutputSink {
public:
    virtual ~TOutputSink() = default;
    virtual void ClearEntries() = 0;
    // Stores one entry. `text` begins with its kind byte; `data` (null for entries without line
    // data) and `text` are valid only during the call.
    virtual void AddEntry(std::string_view text, const TSFListData* data) = 0;
    // The entries stored since the last call become visible together.
    virtual void PublishEntries() {}
    virtual bool Empty() const = 0;
    virtual void ScrollToEnd() {}
    // Whether entries refer back to the seek's file list after the file that added them. A sink
    // that writes entries out and forgets them lets the run keep that list short.
    virtual bool KeepsFileReferences() const { return true; }
    // Whether the sink shows where the matches lie in a line. One that does not is given the
    // lines without marks, which saves marking each line and taking the marks out again.
    virtual bool ShowsHighlights() const { return true; }
};

// What the window around a run does. Every operation may be left as it is.
class TSearchHost {
public:
    enum class DispatchPoint { ListCleared, AfterFile, Progress };

    virtual ~TSearchHost() = default;
    virtual bool ShowsProgress() const { return false; }
    // Whether a run pauses every 256 lines of a file to show its progress and let pending events
    // (a stop request) through. A host that does neither lets the lines that cannot hold a match
    // be passed over in far larger steps.
    virtual bool FollowsProgress() const { return true; }
    virtual void SetStatusText(const char* /*text*/) {}
    virtual void DispatchPending(DispatchPoint /*point*/) {}
    // The starting control shows the stop picture (true) or its normal one again (false).
    virtual void ShowStopControl(bool /*running*/) {}
    virtual void EnableSearchControls(bool /*enable*/) {}
    virtual void FocusSearchString() {}
    virtual void FocusFileSpec() {}
    // Tells the user that no file spec was given (a box with OK and Help in the window).
    virtual void ShowNoFileSpec(const char* message);
    // The run has ended; the largest line number listed sizes the number column.
    virtual void RunEnded(int /*maxLineNo*/) {}
};

// What a run is asked to do; the caller builds it.
struct TSearchRequest {
    std::string searchText;
    std::string fileSpecs;
    std::string startDirs;   // ';'-separated; empty means "."
    std::uint32_t options = 0;  // SearchOptions bits
    // Whether every file's format is examined also with AsciiOnly. A replacement run asks for
    // it: a rewritten file keeps its own format and line ends.
    bool examineFormats = false;
    // Worker threads that search the files while the calling thread walks and lists (the list is
    // the same); 0 searches on the calling thread.
    int workers = 0;
    // With workers: a line on which the regular-expression library has not answered after this
    // many milliseconds is given up, with a line that says so, and the run goes on; 0: no limit.
    // A regular expression that takes longer to compile is refused.
    int lineTimeLimit = 0;
};

// What the last run found.
struct TRunResult {
    std::int32_t totalMatches = 0;
    std::int32_t filesMatched = 0;
    std::int32_t filesSearched = 0;
    // Worker threads left in a library call that did not return (their files are listed as not
    // searched to their end).
    std::int32_t workersLeft = 0;
};

enum class RunOutcome {
    Completed,         // every start entry was walked
    Aborted,           // the user stopped the run
    SearchTextRefused, // empty search text, or a regular expression that does not compile
    NoFileSpec,        // the file spec list was empty
    OutOfMemory,
    StopRequested,     // this call was the stop request of a run already going on
};

class TSearchRun {
public:
    TSearchRun(TOutputSink& sink, TSearchHost& host);
    ~TSearchRun();
    TSearchRun(const TSearchRun&) = delete;
    TSearchRun& operator=(const TSearchRun&) = delete;

    // Starts a run with `seek`, or, while one is going on, asks it to stop.
    RunOutcome RunSearch(TSearchRequest& request, TGrepTextSeek& seek, std::uint32_t extraOptions, bool uniqueNames);
    void RequestStop();

    // The entries for one report of the text seek.
    void AddMatchLines(const TSeekReport& report);
    // The location line of currentSeek's current file, kind byte first.
    const std::string& LocationText();
    // Shows the progress of the search of `path` (the finder's current path when null).
    void ShowSearchProgress(int lineCount, const char* path = nullptr);
    // Publishes the entries stored so far and lets the host dispatch pending messages.
    void Dispatch(TSearchHost::DispatchPoint point);

    // How the files of a run are searched, for a run that searches files handed to it one by one
    // with SearchFoundFile (a worker of another run).
    void PrepareFileSearches(std::uint32_t options, bool examine, TGrepTextSeek& seek);
    bool ExaminesFormats() const { return examineFormats; }
    // Checks the format of a file the walk found and searches it when it is text; with `name`,
    // the file is opened as that name in the directory `directoryFd`.
    void SearchFoundFile(const char* path, int directoryFd = -1, const char* name = nullptr);

    TOutputSink& sink;
    TSearchHost& host;
    TGrepTextSeek* currentSeek = nullptr;
    TFileFind fileFinder;
    TToken pathTokens;
    std::vector<char> workBuffer;  // messages of up to 8191 characters after a kind byte
    std::int32_t maxLineNo = 0;
    std::int32_t unreadable = 0;   // start paths, files and directories of the run that could not be read or searched
    std::uint32_t runOptions = 0;  // SearchOptions of the current or last run

    TRunResult runResult;          // of the current or last run

    // True from the start of a run until its last steps begin.
    bool Running() const { return running; }
    // What was listed is no longer true (the run's changes were rolled back).
    void DiscardResult() { runResult = {}; }

private:
    void OnFileFound(TFindResult* result, std::intptr_t extra);
    void AddLine(const char* text, EntryKind kind);
    RunOutcome End(TGrepTextSeek& seek, RunOutcome outcome);
    bool TryPattern(const TSearchRequest& request, TGrepTextSeek& seek, RunOutcome& outcome);
    void FinishPool();

    bool running = false;
    bool examineFormats = false;  // of the current run's request
    FormatProbe probe;         // the first bytes of the file being searched
    std::string entryText;     // the entry being built
    std::string locationText;
    std::unique_ptr<TSearchPool> pool;  // the workers of the current run, when it has any
    // The directory of the listing whose files go to the workers, and which listing that is.
    std::shared_ptr<const SharedDirectory> keptDirectory;
    std::uint64_t keptListing = 0;
};

// The main window's text seek: every report becomes entries of the run's output.
class TSFTextSeek : public TGrepTextSeek {
public:
    explicit TSFTextSeek(TSearchRun& run) : run(run) {}
    bool ReportLine(const TSeekReport& report) override;
    int FormatSummary(char* buffer, int filesSearched) override;
    void ShowProgress(int lineCount) override;
    bool ProgressFollowed() const override;

private:
    TSearchRun& run;
};
