#include "run/PatternTrial.h"

#include <chrono>

#include "platform/ForkedTrial.h"
#include "platform/MessagePresenter.h"
#include "search/GrepTextSeek.h"
#include "search/RegexPattern.h"

PatternTrialResult TryPatternApart(TGrepTextSeek& seek, const char* text, int limitMs,
                                   const std::function<bool()>& keepWaiting)
{
    // The locales the library compiles in are made here, before the copy: making one takes locks.
    CharacterPatternsAvailable();
    auto compileEverything = [&] {
        // What the copy would say is said again by the run, which compiles the same way.
        SetThreadMessagePresenter([](const MessageRequest&) { return IDOK; });
        if (seek.SetSearchString(text))
            seek.PrepareEveryForm();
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
    switch (RunForkedTrial(compileEverything, waitOn, DefaultThreadStackSize())) {
    case TrialResult::Crashed:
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
