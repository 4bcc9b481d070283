#pragma once
// Compiling a run's regular expression in a process of its own first. The library compiles some
// short patterns in time or memory that grows steeply with their repetition signs ("^a*+++++"
// takes minutes, twenty nested "\\(...\\)+" more memory than the machine has) and overflows its
// stack on deeply nested groups, and none of it can be interrupted. Tried by the trial program
// "sftrial", which can be killed and whose memory is bounded, such a pattern costs that process:
// the run's thread keeps letting the window's events through, a stop ends the wait, and so does
// a time limit. Where the trial program cannot be found or started, the run compiles the
// pattern itself, as it would without the trial.

#include <functional>
#include <string>

class TGrepTextSeek;

enum class PatternTrialResult {
    Ready,     // the pattern compiles in every form in time (or fails to compile, as the run says)
    TooSlow,   // its compiling outlasted the time limit
    TooLarge,  // its compiling ran out of memory or stack, or crashed the trial
    Stopped,   // `keepWaiting` ended the wait
};

// Compiles `text` in the trial program as `seek` (options set) would for every file, waiting at
// most `limitMs` milliseconds (0: no limit) and asking `keepWaiting` every few milliseconds.
// `seek` itself is left as it was.
PatternTrialResult TryPatternApart(const TGrepTextSeek& seek, const char* text, int limitMs,
                                   const std::function<bool()>& keepWaiting);

// The message (kRegexMessageSize bytes) for a pattern the trial refused, in the words of a
// failed compile.
char* DescribeRefusedPattern(PatternTrialResult result, char* message);

// The trial program that TryPatternApart starts: beside the running program or, for the programs
// an installation puts in bin/, in its program folder; "" when there is none.
std::string PatternTrialProgram();

// The trial program's own work, its main function: reads the search options and the stack size
// from its arguments and the pattern from its standard input, compiles it in every form and
// exits 0 when that went through (or failed as a run reports it), 1 when memory ran out.
int PatternTrialMain(int argc, char** argv);
