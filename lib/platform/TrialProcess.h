#pragma once
// Trying a piece of work in a process of its own before doing it here: for a library call that
// cannot be interrupted and may take unbounded time or crash on some input. A trial program,
// started afresh (it shares no memory and no held lock with this process, whatever this
// process's other threads were doing), does the work and ends; the caller waits for it as long
// as it likes, keeps its window answering meanwhile, and kills it when it gives up.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TrialResult {
    Passed,   // the program ended with status 0
    Failed,   // it ended with another status (ran out of stack or memory) or died of a signal
    GivenUp,  // `keepWaiting` said no before it ended; it is killed
    NotRun,   // it could not be started, or said it could not do its work: nothing is known
};

// The exit status with which a trial program says that it could not do its work at all (its
// arguments or its input were not what it expects).
inline constexpr int kTrialNotRunStatus = 125;

// Starts `arguments[0]` with `arguments` and `input` on its standard input, and waits for it,
// asking `keepWaiting` every few milliseconds while it lasts whether to go on. Its argument tells
// whether the program has said that its work has begun (anything it writes to its standard
// output says so; RunWithinLimits does), so that a time limit need not count the start.
TrialResult RunTrialProcess(const std::vector<std::string>& arguments, std::string_view input,
                            const std::function<bool(bool begun)>& keepWaiting);

// What the work of a trial program may use.
struct TrialLimits {
    // Bytes of stack its thread has (0: a thread's default), so that work which fits passes on any
    // thread with a stack of that size.
    std::size_t stack = 0;
    // Bytes of address space it may take on beyond what the program has (0: no limit): past them
    // its allocations fail.
    std::size_t memory = 0;
};

// In a trial program: caps the process's memory, tells its caller that the work begins, runs
// `work` on a thread of its own with the stack of `limits` and gives its answer; nothing when the
// thread could not be started. Work that overflows its stack ends the process by a signal. The
// program dies with the thread that started it.
std::optional<bool> RunWithinLimits(const std::function<bool()>& work, const TrialLimits& limits);

// The stack size of a thread started without one given (std::thread), in bytes.
std::size_t DefaultThreadStackSize();
