#pragma once
// Trying a piece of work in a copy of this process before doing it here: for a library call that
// cannot be interrupted and may take unbounded time or crash on some input. The copy (made by
// fork) does the work and ends; the caller waits for it as long as it likes, keeps its window
// answering meanwhile, and kills the copy when it gives up. Nothing the copy does reaches this
// process.
//
// The copy starts with one thread, a copy of the caller's, while the other threads' locks stay
// as they were at the fork: the work may only use what glibc keeps usable in such a child (the
// allocator) and what the caller made ready before the fork. It must not show messages, start
// threads, or touch the files and streams it shares with this process.

#include <cstddef>
#include <functional>

enum class TrialResult {
    Passed,   // the work ended and said it went well
    Failed,   // the work said it did not, ran out of stack, or the copy died of a signal
    GivenUp,  // `keepWaiting` said no before the work ended; the copy is killed
    NotRun,   // no copy could be made (or its end could not be learnt): nothing is known
};

// What the copy may use.
struct TrialLimits {
    // Bytes its stack may grow to (0: as this process's), so that work which fits passes on any
    // thread with a stack of that size.
    std::size_t stack = 0;
    // Bytes of address space it may take on beyond what this process has (0: no limit): past
    // them its allocations fail.
    std::size_t memory = 0;
};

// Runs `work` in a copy of this process and waits for it, asking `keepWaiting` every few
// milliseconds while it lasts.
TrialResult RunForkedTrial(const std::function<bool()>& work, const std::function<bool()>& keepWaiting,
                           const TrialLimits& limits = {});

// The stack size of a thread started without one given (std::thread), in bytes.
std::size_t DefaultThreadStackSize();
