#include "run/PatternTrial.h"

#include <chrono>
#include <libintl.h>
#include <string>

#include "platform/ForkedTrial.h"
#include "platform/MessagePresenter.h"
#include "search/GrepTextSeek.h"
#include "search/RegexPattern.h"

namespace {

// The address space a pattern may take to compile in all its forms. A list of 5,000 words
// joined by "\\|" takes some 400 MB; groups that nest repetitions ("\\(\\(a\\)+\\)+" twenty deep)
// take more than the machine has.
constexpr std::size_t kPatternMemory = std::size_t{2} << 30;

// Whether a message tells that memory ran out: the library's words (`translated`: as translated
// for this process's language) or the engine's own.
bool TellsOfExhaustedMemory(const std::string& text, const char* translated)
{
    for (const char* words : {"Memory exhausted", translated, "Could not allocate memory"})
        if (text.find(words) != std::string::npos)
            return true;
    return false;
}

}  // namespace

PatternTrialResult TryPatternApart(TGrepTextSeek& seek, const char* text, int limitMs,
                                   const std::function<bool()>& keepWaiting)
{
    // The locales the library compiles in, and the translation looked for, are made here before
    // the copy: making them takes locks.
    CharacterPatternsAvailable();
    const std::string translated = dgettext("libc", "Memory exhausted");
    auto compileEverything = [&] {
        // What the copy would say is said again by the run, which compiles the same way; only
        // memory running out is the copy's own tale.
        bool memoryLasted = true;
        SetThreadMessagePresenter([&](const MessageRequest& request) {
            if (TellsOfExhaustedMemory(request.text, translated.c_str()))
                memoryLasted = false;
            return IDOK;
        });
        if (seek.SetSearchString(text))
            seek.PrepareEveryForm();
        return memoryLasted;
    };
    const auto start = std::chrono::steady_clock::now();
    bool outOfTime = false;
    auto waitOn = [&] {
        if (limitMs > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limitMs)) {
            outOfTime = true;
            return false;
        }
        return keepWaiting();
    };
    // The workers compile forms of the pattern on threads of their own: what fits their stacks
    // passes.
    TrialLimits limits;
    limits.stack = DefaultThreadStackSize();
    limits.memory = kPatternMemory;
    switch (RunForkedTrial(compileEverything, waitOn, limits)) {
    case TrialResult::Failed:
        return PatternTrialResult::TooLarge;
    case TrialResult::GivenUp:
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
