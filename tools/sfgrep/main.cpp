// sfgrep: the search run of Sifton on a terminal. The switches are those of the program's
// command line: -S search text, -P start directories or files, -F file specs, -O option letters.
// Entries of the output list go to standard output; messages go to standard error.
// Exit status: 0 when something was found, 1 when nothing was, 2 when a message about the
// command line, the search text, the file specs or the regular expression stopped the run.

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "CommandLine.h"
#include "ConsoleSink.h"
#include "ErrorReport.h"
#include "SearchRun.h"
#include "platform/CharTable.h"
#include "platform/MessagePresenter.h"

namespace {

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

int PresentOnStandardError(const MessageRequest& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "sfgrep: %s\n", message.text.c_str());
    return DefaultAnswer(message.style);
}

}  // namespace

int main(int argc, char** argv)
{
    SetMessagePresenter(PresentOnStandardError);
    SetCharLocale(".ACP");
    InstallAllocationFailureHandler();

    Arguments arguments;
    if (!ParseCommandLine(argc - 1, argv + 1, arguments, "sfgrep", "SPFO"))
        return 2;
    if (!arguments.fileSpecsGiven)
        arguments.request.fileSpecs = "*";

    static char outputBuffer[1 << 16];
    bool terminal = isatty(STDOUT_FILENO);
    std::setvbuf(stdout, outputBuffer, terminal ? _IOLBF : _IOFBF, sizeof outputBuffer);
    bool colour = terminal && !std::getenv("NO_COLOR");

    ConsoleSink sink(stdout, colour, !(arguments.request.options & SuppressLineNos));
    TSearchHost host;
    TSearchRun run(sink, host);
    TSFTextSeek seek(run);
    RunOutcome outcome = run.RunSearch(arguments.request, seek, 0, false);
    std::fflush(stdout);
    if (outcome == RunOutcome::SearchTextRefused || outcome == RunOutcome::NoFileSpec)
        return 2;
    return seek.totalMatches > 0 ? 0 : 1;
}
