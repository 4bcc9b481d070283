// sfgrep: the search run of Sifton on a terminal. The switches are those of the program's
// command line: -S search text, -P start directories or files, -F file specs, -O option letters.
// Entries of the output list go to standard output; messages go to standard error.
// -j N searches N files at once (the list stays as one thread makes it); -T SECONDS bounds the
// time the regular-expression library may take over one line.
// -R TEXT replaces the search text by TEXT in the files (-N: "\n" in TEXT is a line break, -G:
// "\1" to "\9" and "\&" in TEXT stand for the groups and the whole match, -B: keep backups; the
// files are searched and rewritten one after the other); -K and -U commit or undo the recorded
// backups of such runs under the start paths, saying how many, with status 0 when something
// was done, 1 when nothing, 2 on an error.
// Exit status: 0 when something was found (replaced), 1 when nothing was, 2 when a file or folder could
// not be read or searched, standard output could not be written, or a message about the command
// line, the search text, the file specs or the regular expression stopped the run. --help (or -?)
// and --version answer on standard output; no argument at all shows the usage on standard error.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "run/CommandLine.h"
#include "ConsoleSink.h"
#include "LocaleArguments.h"
#include "common/ErrorReport.h"
#include "ReplaceSwitches.h"
#include "RunSwitches.h"
#include "replace/SFTextSwap.h"
#include "run/SearchRun.h"
#include "Usage.h"
#include "platform/CharTable.h"
#include "platform/MessagePresenter.h"

namespace {

// A console run shows no progress and takes no stop request but its own (a failed write): files
// are passed over in large steps.
class ConsoleHost : public TSearchHost {
public:
    bool FollowsProgress() const override { return false; }
};

class Arguments : public TCommandLineTarget {
public:
    void SetSearchText(const char* text) override { request.searchText = text; }
    void SetStartDirs(const char* text) override { request.startDirs = text; }
    void SetFileSpecs(const char* text) override
    {
        request.fileSpecs = text;
        fileSpecsGiven = true;
    }
    void ApplyOptions(const char* letters) override { ApplyOptionLetters(letters, request.options); }
    void ReadHandedOverSearchText(long) override {}
    void StartSearch() override {}

    TSearchRequest request;
    bool fileSpecsGiven = false;
};

int messagesShown = 0;

int PresentOnStandardError(const MessageRequest& message)
{
    ++messagesShown;
    std::fflush(stdout);
    std::fprintf(stderr, "sfgrep: %s\n", message.text.c_str());
    return DefaultAnswer(message.style);
}

enum class InfoRequest { None, Help, Version };

// --help, -? or --version where a switch may stand (not as the value of -S, -P, -F or -O).
InfoRequest FindInfoRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-?") == 0)
            return InfoRequest::Help;
        if (std::strcmp(argument, "--version") == 0)
            return InfoRequest::Version;
        if ((argument[0] == '-' || argument[0] == '/') && argument[1] && !argument[2] &&
            std::strchr("SPFORspfor", argument[1]))
            ++i;  // the switch's value is the next argument
    }
    return InfoRequest::None;
}

// The replace engine on a terminal: no questions; messages about a file count as errors.
class ConsoleSwap : public TSFTextSwap {
public:
    using TSFTextSwap::TSFTextSwap;
    void ReportSwap(const TSeekReport& report) override
    {
        if (report.lineNo == 0)
            ++fileErrors;
        TSFTextSwap::ReportSwap(report);
    }
    int fileErrors = 0;
};

// The output of a run: the console sink on standard output and the run that writes to it.
struct ConsoleRun {
    ConsoleRun(bool colour, bool lineNumbers) : sink(stdout, colour, lineNumbers), run(sink, host)
    {
        sink.StopOnWriteError(run);
    }
    ConsoleSink sink;
    ConsoleHost host;
    TSearchRun run;
};

int ShowInfo(InfoRequest info)
{
    if (info == InfoRequest::Help)
        std::fputs(kSfgrepUsage, stdout);
    else
        std::printf("sfgrep %s\n", SfgrepFileVersion().c_str());
    return 0;
}

// -K and -U: commits or undoes the recorded backups of earlier runs under the start paths.
int SettleEarlierRun(ConsoleRun& console, const std::string& startDirs, bool commit, bool recurse)
{
    ConsoleSwap swap(console.run, "", 0);
    const SettleResult settled = swap.SettleBackups(startDirs.c_str(), commit, recurse);
    std::printf(commit ? "%d backup(s) deleted\n" : "%d file(s) restored\n", settled.settled);
    if (settled.settled > 0)
        std::printf("***** CHANGES %s! *****\n", commit ? "COMMITTED" : "ROLLED BACK");
    if (!console.sink.Finish() || settled.failed > 0 || messagesShown > 0)
        return 2;
    return settled.settled > 0 ? 0 : 1;
}

// -R: replaces the search text in the files found.
int Replace(ConsoleRun& console, TSearchRequest& request, const ReplaceSwitches& replace, const std::string& startDirs)
{
    std::uint32_t swapOptions = ListSwaps | (replace.newlines ? unsigned{NewlinesInOutput} : 0u) |
                                (replace.groups ? unsigned{GroupReferences} : 0u) |
                                (replace.keepBackups ? unsigned{AllowRollback} : 0u);
    ConsoleSwap swap(console.run, "", swapOptions);
    swap.totalSwaps = 0;
    swap.options = swapOptions;
    swap.SetSwapText(replace.replacement.c_str());
    // A group the search text does not have stops the run before anything is touched.
    if (!swap.CheckGroupReferences(request.searchText.c_str(), request.options))
        return 2;
    // As in the window: backups left by an earlier finished run are settled (kept changes)
    // first; an earlier run that did not finish stops this one before it touches anything.
    if (!swap.BeginReplacement(startDirs.c_str(), request.options & SubDirs))
        return 2;
    // A rewritten file keeps its own format and line ends, also with "Ascii files only".
    request.examineFormats = true;
    RunOutcome outcome = console.run.RunSearch(request, swap, swapOptions, true);
    if (!console.sink.Finish())
        return 2;
    if (outcome == RunOutcome::SearchTextRefused || outcome == RunOutcome::NoFileSpec || console.run.unreadable > 0 ||
        messagesShown > 0 || swap.fileErrors > 0)
        return 2;
    return swap.totalSwaps > 0 ? 0 : 1;
}

int Search(ConsoleRun& console, TSearchRequest& request, const RunSwitches& run)
{
    TSFTextSeek seek(console.run);
    request.workers = run.threads > 0 ? run.threads : UsableProcessors();
    RunOutcome outcome = console.run.RunSearch(request, seek, 0, false);
    if (!console.sink.Finish())
        return 2;
    if (outcome == RunOutcome::SearchTextRefused || outcome == RunOutcome::NoFileSpec || console.run.unreadable > 0)
        return 2;
    return seek.totalMatches > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    SetMessagePresenter(PresentOnStandardError);
    SetCharLocale(".ACP");
    InstallAllocationFailureHandler();

    if (argc < 2) {
        std::fputs(kSfgrepUsage, stderr);
        return 2;
    }
    if (InfoRequest info = FindInfoRequest(argc, argv); info != InfoRequest::None)
        return ShowInfo(info);

    const std::vector<std::string> arguments = ArgumentsAsUtf8(argc, argv);
    std::vector<const char*> rest;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        rest.push_back(arguments[i].c_str());
    RunSwitches runSwitches;
    if (!TakeRunSwitches(rest, runSwitches))
        return 2;
    ReplaceSwitches replace;
    if (!TakeReplaceSwitches(rest, replace))
        return 2;
    Arguments parsed;
    if (!ParseCommandLine(static_cast<int>(rest.size()), rest.data(), parsed, "sfgrep", "SPFO"))
        return 2;
    TSearchRequest& request = parsed.request;
    if (!parsed.fileSpecsGiven)
        request.fileSpecs = "*";

    static char outputBuffer[1 << 16];
    bool terminal = isatty(STDOUT_FILENO);
    std::setvbuf(stdout, outputBuffer, terminal ? _IOLBF : _IOFBF, sizeof outputBuffer);
    ConsoleRun console(terminal && !std::getenv("NO_COLOR"), !(request.options & SuppressLineNos));

    const std::string startDirs = request.startDirs.empty() ? "." : request.startDirs;
    if (replace.commit || replace.undo)
        return SettleEarlierRun(console, startDirs, replace.commit, request.options & SubDirs);
    // Also the longest a pattern may take to compile.
    request.lineTimeLimit = runSwitches.lineTimeLimit;
    if (replace.replace)
        return Replace(console, request, replace, startDirs);
    return Search(console, request, runSwitches);
}
