#include "run/SearchRun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "text/TextFormat.h"
#include "platform/MessagePresenter.h"
#include "platform/SysIO.h"
#include "run/PatternTrial.h"
#include "run/SearchPool.h"
#include "search/RegexPattern.h"

namespace {

// Room for a message of 8191 characters, its kind byte and its terminator.
constexpr std::size_t kWorkBufferSize = 8320;
constexpr int kMessageRoom = 8191;

const char kAbortLine[] = "*********** USER ABORTED SEARCH ! ***********";

// Opens `path` for reading into `fd`. True when it is something other than a regular file (a
// device, a fifo, a socket), which is never read without its format check: the file is then
// closed again and `fd` is -1.
bool OpensAsOtherThanFile(const char* path, int& fd)
{
    fd = OpenForReading(path);
    struct stat status {};
    bool known = fd >= 0 ? fstat(fd, &status) == 0 : stat(path, &status) == 0;  // a socket does not open
    if (!known || S_ISREG(status.st_mode))
        return false;
    if (fd >= 0)
        close(fd);
    fd = -1;
    return true;
}

// Whether a file that the walk found and that did not open has been removed meanwhile: it is
// passed over as if the walk had come after the removal.
bool Vanished(const char* path)
{
    struct stat status {};
    return lstat(path, &status) != 0 && errno == ENOENT;
}

}  // namespace

void TSearchHost::ShowNoFileSpec(const char* message)
{
    PresentMessage(message, "Sifton", MB_OK | MB_ICONQUESTION);
}

TSearchRun::TSearchRun(TOutputSink& outputSink, TSearchHost& searchHost)
    : sink(outputSink), host(searchHost), fileFinder(MemberFindCallback<&TSearchRun::OnFileFound>, this),
      pathTokens(';', 0, false, 0, nullptr, true), workBuffer(kWorkBufferSize, '\0')
{
}

TSearchRun::~TSearchRun() = default;

void TSearchRun::AddLine(const char* text, EntryKind kind)
{
    entryText.assign(1, kind);
    entryText += text;
    sink.AddEntry(entryText, nullptr);
}

void TSearchRun::Dispatch(TSearchHost::DispatchPoint point)
{
    sink.PublishEntries();
    host.DispatchPending(point);
}

void TSearchRun::RequestStop()
{
    host.SetStatusText("");
    fileFinder.aborted = true;
    if (currentSeek)
        currentSeek->stopRequested = true;
    if (pool)
        pool->Stop();
}

RunOutcome TSearchRun::RunSearch(TSearchRequest& request, TGrepTextSeek& seek, std::uint32_t extraOptions,
                                 bool uniqueNames)
{
    if (running) {
        RequestStop();
        return RunOutcome::StopRequested;
    }
    running = true;
    RunOutcome outcome = RunOutcome::Completed;
    runResult = {};
    sink.ClearEntries();
    Dispatch(TSearchHost::DispatchPoint::ListCleared);
    host.ShowStopControl(true);

    PrepareFileSearches(request.options, request.examineFormats, seek);
    seek.totalMatches = 0;
    seek.filesMatched = 0;
    seek.fileList.clear();
    fileFinder.count = 0;
    fileFinder.unreadable = 0;
    unreadable = 0;
    fileFinder.uniqueNames = uniqueNames;
    // A file is opened right after it is found; a status query beforehand would only cost time.
    fileFinder.listingSuffices = true;
    maxLineNo = 0;

    // The options first: how the string is prepared depends on them.
    seek.options = extraOptions | (request.options & kSeekOptionMask);
    if ((seek.options & RegExpr) && !TryPattern(request, seek, outcome))
        return outcome;
    if (!seek.SetSearchString(request.searchText.c_str())) {
        host.FocusSearchString();
        return End(seek, RunOutcome::SearchTextRefused);
    }
    if (request.startDirs.empty())
        request.startDirs = ".";
    host.EnableSearchControls(false);

    fileFinder.options = ((request.options & SubDirs) ? Recurse : ReportNoMatch) | IncludeHidden;
    fileFinder.SetFileSpecs(request.fileSpecs.c_str(), true);

    // One worker beside this thread is there to be watched: a call into the library cannot be
    // cut short, but a worker stuck in one can be left behind. A search that never calls it
    // runs on this thread alone.
    int workers = request.workers;
    if (workers == 1 && !seek.MayCallLibrary())
        workers = 0;
    // A search on this thread waits for the library on a thread of its own: a stop is taken and
    // the time limit kept whatever the pattern does.
    if (workers == 0 && (seek.options & RegExpr)) {
        const int limit = request.lineTimeLimit;
        seek.watchLibraryCalls = true;
        seek.libraryCallWait = [this, limit](std::int64_t waited) {
            Dispatch(TSearchHost::DispatchPoint::Progress);
            return !fileFinder.aborted && (limit <= 0 || waited < limit);
        };
    }
    if (workers > 0) {
        TSearchPool::Limits limits;
        limits.workers = workers;
        limits.lineTimeLimit = request.lineTimeLimit;
        pool = std::make_unique<TSearchPool>(*this, seek, limits);
    }
    // The start entries first: the finder remembers the files it reports only while another
    // start entry may reach them again.
    std::vector<std::string> startEntries;
    pathTokens.SetSource(request.startDirs.c_str());
    while (char* token = pathTokens.getToken(-1, nullptr, 0))
        if (*token)
            startEntries.emplace_back(token);
    for (std::size_t i = 0; i < startEntries.size(); ++i) {
        const char* token = startEntries[i].c_str();
        fileFinder.laterWalksFollow = i + 1 < startEntries.size();
        if (!fileFinder.SetStartPath(token)) {
            ++unreadable;
            continue;
        }
        if (fileFinder.Find(nullptr, nullptr, nullptr, nullptr, KeepOptions, 0) == -1) {
            std::snprintf(workBuffer.data(), workBuffer.size(),
                          "No %s was specified. Click the Help button to see the relevant Help page. This will show "
                          "you the best way to specify directories and file specs",
                          "file spec");
            host.ShowNoFileSpec(workBuffer.data());
            host.FocusFileSpec();
            return End(seek, RunOutcome::NoFileSpec);
        }
        if (fileFinder.aborted)
            break;
    }
    FinishPool();
    if (fileFinder.aborted) {
        host.SetStatusText(kAbortLine);
        AddLine(kAbortLine, ekNotice);
        return End(seek, RunOutcome::Aborted);
    }
    return End(seek, RunOutcome::Completed);
}

// Compiles the regular expression in a process of its own first, where a pattern the library
// takes too long over or fails on does no harm; meanwhile the host's events go through, so a stop
// ends the wait. False, with the run ended (`outcome`), when the pattern is not to be compiled here.
bool TSearchRun::TryPattern(const TSearchRequest& request, TGrepTextSeek& seek, RunOutcome& outcome)
{
    fileFinder.aborted = false;
    // A pattern that takes a while to compile shows that the run has begun.
    bool shown = false;
    const PatternTrialResult result =
        TryPatternApart(seek, request.searchText.c_str(), request.lineTimeLimit, [&] {
            if (!shown) {
                shown = true;
                ShowSearchProgress(0, request.startDirs.empty() ? "." : request.startDirs.c_str());
            }
            Dispatch(TSearchHost::DispatchPoint::Progress);
            return !fileFinder.aborted;
        });
    if (result == PatternTrialResult::Ready)
        return true;
    if (result == PatternTrialResult::Stopped) {
        host.SetStatusText(kAbortLine);
        AddLine(kAbortLine, ekNotice);
        outcome = End(seek, RunOutcome::Aborted);
        return false;
    }
    char message[kRegexMessageSize];
    ReportError("%s", DescribeRefusedPattern(result, message));
    host.FocusSearchString();
    outcome = End(seek, RunOutcome::SearchTextRefused);
    return false;
}

void TSearchRun::PrepareFileSearches(std::uint32_t options, bool examine, TGrepTextSeek& seek)
{
    runOptions = options;
    examineFormats = examine;
    currentSeek = &seek;
}

// Lists what the workers still hold; the run's count of files is then the files listed.
void TSearchRun::FinishPool()
{
    if (!pool)
        return;
    pool->Finish();
    fileFinder.count = pool->FilesListed();
    runResult.workersLeft = pool->WorkersLeft();
    pool.reset();
    keptDirectory.reset();
    keptListing = 0;
}

RunOutcome TSearchRun::End(TGrepTextSeek& seek, RunOutcome outcome)
{
    FinishPool();
    seek.libraryCallWait = nullptr;
    seek.watchLibraryCalls = false;
    seek.EndOfRun();
    unreadable += fileFinder.unreadable;
    fileFinder.unreadable = 0;
    host.ShowStopControl(false);
    running = false;
    runResult.totalMatches = seek.totalMatches;
    runResult.filesMatched = seek.filesMatched;
    runResult.filesSearched = fileFinder.count;
    if (!sink.Empty())
        AddLine("", ekNotice);
    workBuffer[0] = ekNotice;
    seek.FormatSummary(workBuffer.data() + 1, fileFinder.count);
    sink.AddEntry(workBuffer.data(), nullptr);
    sink.PublishEntries();
    host.SetStatusText(workBuffer.data() + 1);
    sink.ScrollToEnd();
    host.EnableSearchControls(true);
    host.RunEnded(maxLineNo);
    return outcome;
}

void TSearchRun::OnFileFound(TFindResult* result, std::intptr_t)
{
    const bool inListing = result->found && result->directoryFd >= 0;
    if (pool) {
        // The files of one listing share a copy of its descriptor, kept until the last is searched.
        if (inListing && result->listing != keptListing) {
            keptListing = result->listing;
            keptDirectory = SharedDirectory::Keep(result->directoryFd);
        }
        pool->Submit(result->path, result->found, inListing ? keptDirectory : nullptr, result->nameOffset);
        return;
    }
    if (!result->found) {
        AddLine(result->path, ekError);
        Dispatch(TSearchHost::DispatchPoint::AfterFile);
        return;
    }
    if (inListing)
        SearchFoundFile(result->path, result->directoryFd, result->path + result->nameOffset);
    else
        SearchFoundFile(result->path);
}

void TSearchRun::SearchFoundFile(const char* path, int directoryFd, const char* name)
{
    ShowSearchProgress(0);
    TextFormat format;
    int fd = -1;
    char* message = workBuffer.data() + 1;
    message[0] = '\0';
    if ((runOptions & AsciiOnly) && !examineFormats && !OpensAsOtherThanFile(path, fd)) {
        // The seek reads the file from its start; it opens the file itself when it could not be
        // opened here, and reports why not.
        format = tf::Ascii;
        probe.size = -1;
    } else {
        format = OpenAndAscertainFormat(path, message, kMessageRoom, &fd, 0, &probe, directoryFd, name);
    }

    if (fd < 0 && (format == 0 || format == tf::Ascii) && Vanished(path)) {
        // Neither searched nor listed.
    } else if ((format & tf::Unsearchable) || static_cast<std::int16_t>(format) <= 0) {
        if (fd >= 0)
            close(fd);
        if (format != tf::ZeroLength) {
            // The format check answers a file it could not open with format 0 and one it could
            // not read with Invalid, each with a message; other formats are files that are not text.
            if (message[0] && (format == 0 || (format & tf::Invalid)))
                ++unreadable;
            if (message[0]) {
                workBuffer[0] = ekError;
                sink.AddEntry(workBuffer.data(), nullptr);
            } else {
                char description[kFormatTextSize];
                entryText.assign(1, ekError);
                entryText += path;
                entryText += " is ";
                entryText += DescribeFormat(format, description);
                sink.AddEntry(entryText, nullptr);
            }
        }
    } else {
        currentSeek->format = format;
        currentSeek->fd = fd;
        currentSeek->probe = fd >= 0 ? &probe : nullptr;
        if (currentSeek->Search(path, nullptr, KeepOptions) < 0)
            ++unreadable;
    }
    if (!sink.KeepsFileReferences())
        currentSeek->fileList.clear();
    Dispatch(TSearchHost::DispatchPoint::AfterFile);
}

const std::string& TSearchRun::LocationText()
{
    locationText.assign(1, ekLocation);
    const char* name = currentSeek ? currentSeek->fileName : nullptr;
    if (!name || !*name) {
        locationText += "<UNKNOWN FILE NAME>";
        return locationText;
    }
    locationText += name;
    if (currentSeek->format != tf::Ascii) {
        char description[kFormatTextSize];
        locationText += " (";
        locationText += DescribeFormat(currentSeek->format, description);
        locationText += ")";
    }
    return locationText;
}

void TSearchRun::AddMatchLines(const TSeekReport& report)
{
    if (report.lineNo == 0 || report.matchCount == 0) {
        AddLine(report.text ? report.text : "", ekError);
        ShowSearchProgress(0);
        return;
    }
    TSFListData data;
    data.lineNo = report.lineNo;
    data.fileIndex = report.fileIndex;
    data.format = currentSeek->format;
    if (report.matchLineNo == 1) {
        if (runOptions & FilenameOnly) {
            sink.AddEntry(LocationText(), &data);
            return;
        }
        sink.AddEntry(LocationText(), nullptr);
    }
    if (report.lineNo > maxLineNo)
        maxLineNo = report.lineNo;
    entryText.assign(1, ekMatch);
    AppendReportText(report, entryText, sink.ShowsHighlights());
    if (report.truncated) {
        char note[64];
        // The note names the size of the line buffer the cut line did not fit into.
        std::snprintf(note, sizeof note, " <<----LINE TRUNCATED AT OFFSET %d", kLineBufferSize);
        entryText += note;
    }
    sink.AddEntry(entryText, &data);
    if (report.newLine.data()) {
        entryText.assign(1, ekReplacement);
        AppendReportNewText(report, entryText, sink.ShowsHighlights());
        sink.AddEntry(entryText, &data);
    }
    ShowSearchProgress(report.lineNo);
}

void TSearchRun::ShowSearchProgress(int lineCount, const char* path)
{
    if (!host.ShowsProgress())
        return;
    int n = std::snprintf(workBuffer.data(), workBuffer.size(), "%d match(es) so far. Searching %s",
                          currentSeek ? currentSeek->totalMatches : 0, path ? path : fileFinder.workPath.c_str());
    if (lineCount > 0 && n >= 0 && static_cast<std::size_t>(n) < workBuffer.size())
        std::snprintf(workBuffer.data() + n, workBuffer.size() - n, " (line %d)", lineCount);
    host.SetStatusText(workBuffer.data());
}

bool TSFTextSeek::ReportLine(const TSeekReport& report)
{
    run.AddMatchLines(report);
    return true;
}

int TSFTextSeek::FormatSummary(char* buffer, int filesSearched)
{
    return std::snprintf(buffer, kMessageSize, "----%d match(es) found in %d file(s). %d file(s) searched----",
                         totalMatches, filesMatched, filesSearched);
}

bool TSFTextSeek::ProgressFollowed() const
{
    return run.host.FollowsProgress();
}

void TSFTextSeek::ShowProgress(int lineCount)
{
    run.ShowSearchProgress(lineCount);
    run.Dispatch(TSearchHost::DispatchPoint::Progress);
}
