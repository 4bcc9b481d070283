#include "run/PatternTrial.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessagePresenter.h"
#include "platform/TrialProcess.h"
#include "platform/registry/RegistryLocation.h"
#include "search/GrepTextSeek.h"
#include "search/RegexLiterals.h"
#include "search/RegexPattern.h"

namespace {

// The address space a pattern may take to compile in all its forms. A list of 5,000 words
// joined by "\\|" takes some 400 MB; groups that nest repetitions ("\\(\\(a\\)+\\)+" twenty deep)
// take more than the machine has.
constexpr std::size_t kPatternMemory = std::size_t{2} << 30;

// Fixed strings joined by "\\|" up to this many bytes in all compile at once, in every form, in a
// few megabytes (some 500 words: 50 ms, 5 MB): they need no trial.
constexpr std::size_t kPlainListWithoutTrial = 4096;

// How long the trial program may take to begin its work before the run does without it.
constexpr auto kTrialStartLimit = std::chrono::seconds(10);

// The trial program's file name.
constexpr const char* kTrialProgramName = "sftrial";

// The trial program's exit status when memory ran out.
constexpr int kMemoryExhaustedStatus = 1;

// Whether a message tells that memory ran out, in the library's words (the trial program runs in
// the C locale: untranslated) or the engine's own.
bool TellsOfExhaustedMemory(const std::string& text)
{
    for (const char* words : {"Memory exhausted", "Could not allocate memory"})
        if (text.find(words) != std::string::npos)
            return true;
    return false;
}

// A seek that is only ever prepared: it searches no file.
class TrialSeek final : public TGrepTextSeek {
public:
    bool ReportLine(const TSeekReport&) override { return true; }
    int FormatSummary(char* buffer, int) override
    {
        *buffer = '\0';
        return 0;
    }
    void ShowProgress(int) override {}
};

// Compiles `text` with `options` in every form a run's files can ask for. False when memory ran
// out; a pattern that does not compile is the run's to report.
bool CompileEveryForm(std::uint32_t options, const std::string& text)
{
    bool memoryLasted = true;
    SetThreadMessagePresenter([&](const MessageRequest& request) {
        if (TellsOfExhaustedMemory(request.text))
            memoryLasted = false;
        return IDOK;
    });
    TrialSeek seek;
    seek.options = options;
    if (seek.SetSearchString(text.c_str()))
        seek.PrepareEveryForm();
    return memoryLasted;
}

template <typename Number>
bool ParseNumber(const char* text, Number& value)
{
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && stop != text;
}

// The whole of the standard input; false when it cannot be read.
bool ReadInput(std::string& text)
{
    char block[65536];
    for (;;) {
        const ssize_t got = read(0, block, sizeof block);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::string PatternTrialProgram()
{
    const std::string folder = ProgramFolder();
    for (const std::string& candidate :
         {folder + "/" + kTrialProgramName, folder + "/../lib/sifton/" + kTrialProgramName})
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return {};
}

PatternTrialResult TryPatternApart(const TGrepTextSeek& seek, const char* text, int limitMs,
                                   const std::function<bool()>& keepWaiting)
{
    if (std::strlen(text) <= kPlainListWithoutTrial && !PlainAlternatives(text).empty())
        return PatternTrialResult::Ready;
    const std::string program = PatternTrialProgram();
    if (program.empty())
        return PatternTrialResult::Ready;
    // The time limit is the compile's: it counts from the moment the trial program begins to
    // compile, however long the program took to start on a busy machine.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> compiling;
    bool outOfTime = false;
    bool neverBegan = false;
    auto waitOn = [&](bool begun) {
        const Clock::time_point now = Clock::now();
        if (begun && !compiling)
            compiling = now;
        if (limitMs > 0 && compiling && now - *compiling >= std::chrono::milliseconds(limitMs)) {
            outOfTime = true;
            return false;
        }
        if (!compiling && now - start >= kTrialStartLimit) {
            neverBegan = true;
            return false;
        }
        return keepWaiting();
    };
    // The workers compile forms of the pattern on threads of their own: what fits their stacks
    // passes.
    const std::vector<std::string> arguments{program, std::to_string(seek.options),
                                             std::to_string(DefaultThreadStackSize())};
    switch (RunTrialProcess(arguments, text, waitOn)) {
    case TrialResult::Failed:
        return PatternTrialResult::TooLarge;
    case TrialResult::GivenUp:
        // A trial program that does not even begin is as good as none.
        if (neverBegan)
            break;
        return outOfTime ? PatternTrialResult::TooSlow : PatternTrialResult::Stopped;
    case TrialResult::Passed:
    case TrialResult::NotRun:
        break;
    }
    return PatternTrialResult::Ready;
}

char* DescribeRefusedPattern(PatternTrialResult result, char* message)
{
    return DescribeCompileFailure(message, result == PatternTrialResult::TooSlow
                                               ? "The regular expression took too long to compile"
                                               : "Regular expression too big");
}

int PatternTrialMain(int argc, char** argv)
{
    std::uint32_t options = 0;
    TrialLimits limits;
    std::string text;
    if (argc != 3 || !ParseNumber(argv[1], options) || !ParseNumber(argv[2], limits.stack) || !ReadInput(text) ||
        text.empty() || text.find('\0') != std::string::npos)
        return kTrialNotRunStatus;
    limits.memory = kPatternMemory;
    const std::optional<bool> lasted = RunWithinLimits([&] { return CompileEveryForm(options, text); }, limits);
    if (!lasted)
        return kTrialNotRunStatus;
    return *lasted ? 0 : kMemoryExhaustedStatus;
}
