#pragma once
// Compiling a run's regular expression in a copy of the process first. The library compiles some
// short patterns in time or memory that grows steeply with their repetition signs ("^a*+++++"
// takes minutes, twenty nested "\\(...\\)+" more memory than the machine has) and overflows its
// stack on deeply nested groups, and none of it can be interrupted. Tried in a copy that can be
// killed and whose memory is bounded, such a pattern costs the copy: the run's thread keeps
// letting the window's events through, a stop ends the wait, and so does a time limit.

#include <functional>

class TGrepTextSeek;

enum class PatternTrialResult {
    Ready,     // the pattern compiles in every form in time (or fails to compile, as the run says)
    TooSlow,   // its compiling outlasted the time limit
    TooLarge,  // its compiling ran out of memory or stack, or crashed the copy
    Stopped,   // `keepWaiting` ended the wait
};

// Compiles `text` in a copy of the process as `seek` (options set) would for every file, waiting
// at most `limitMs` milliseconds (0: no limit) and asking `keepWaiting` every few milliseconds.
// `seek` itself is left as it was.
PatternTrialResult TryPatternApart(TGrepTextSeek& seek, const char* text, int limitMs,
                                   const std::function<bool()>& keepWaiting);

// The message (kRegexMessageSize bytes) for a pattern the trial refused, in the words of a
// failed compile.
char* DescribeRefusedPattern(PatternTrialResult result, char* message);
