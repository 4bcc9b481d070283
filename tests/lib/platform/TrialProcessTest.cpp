// Work tried in a process of its own: how it ended is told, its input reaches it whole, it is
// killed when the waiter gives up, and the limits hold the work to a thread's stack and a budget
// of memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/TrialProcess.h"

namespace {

// Uses about `bytes` of stack before it returns.
int Recurse(std::size_t bytes)
{
    volatile char frame[4096];
    std::memset(const_cast<char*>(frame), 1, sizeof frame);
    if (bytes <= sizeof frame)
        return frame[0];
    return Recurse(bytes - sizeof frame) + frame[100];
}

TrialResult Shell(const std::string& script, std::string_view input = {},
                  const std::function<bool(bool)>& keepWaiting = [](bool) { return true; })
{
    return RunTrialProcess({"/bin/sh", "-c", script}, input, keepWaiting);
}

TEST(TrialProcess, TellsHowTheProgramEndedAndKillsItWhenTheWaiterGivesUp)
{
    EXPECT_EQ(Shell("exit 0"), TrialResult::Passed);
    EXPECT_EQ(Shell("exit 1"), TrialResult::Failed);
    EXPECT_EQ(Shell("kill -ABRT $$"), TrialResult::Failed);
    EXPECT_EQ(Shell("exit 125"), TrialResult::NotRun);
    EXPECT_EQ(RunTrialProcess({"/nonexistent/trial"}, "", [](bool) { return true; }), TrialResult::NotRun);
    EXPECT_EQ(RunTrialProcess({}, "", [](bool) { return true; }), TrialResult::NotRun);

    // The input arrives whole, also beyond what a pipe holds; nothing else of this process does:
    // its error output goes nowhere and no descriptor past the standard three is open.
    const std::string big(1 << 20, 'x');
    EXPECT_EQ(Shell("test \"$(wc -c)\" = 1048576", big), TrialResult::Passed);
    EXPECT_EQ(Shell("test \"$(cat)\" = 'a\\|b'", "a\\|b"), TrialResult::Passed);
    const int kept = dup(1);
    ASSERT_GE(kept, 3);
    EXPECT_EQ(Shell("test ! -e /proc/$$/fd/" + std::to_string(kept) + " && test \"$(readlink /proc/$$/fd/2)\" = /dev/null"),
              TrialResult::Passed);
    close(kept);

    // A program that never ends: the waiter is asked until it says no, and it is killed and
    // reaped.
    int asked = 0;
    EXPECT_EQ(Shell("while :; do :; done", "", [&](bool) { return ++asked < 3; }), TrialResult::GivenUp);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // Whatever it writes says that its work has begun; the waiter is told so from then on.
    for (const char* script : {"sleep 0.2", "sleep 0.1; printf x; sleep 0.2"}) {
        bool sawBegun = false, sawWaiting = false;
        EXPECT_EQ(Shell(script, "",
                        [&](bool begun) {
                            (begun ? sawBegun : sawWaiting) = true;
                            EXPECT_FALSE(!begun && sawBegun);
                            return true;
                        }),
                  TrialResult::Passed);
        EXPECT_TRUE(sawWaiting);
        EXPECT_EQ(sawBegun, std::string(script).find("printf") != std::string::npos) << script;
    }
}

// Runs `work` within `limits` in a child of this single-threaded test program (the limits hold
// the whole process) and tells how it ended.
TrialResult WithinLimits(const std::function<bool()>& work, const TrialLimits& limits)
{
    const pid_t child = fork();
    if (child == 0) {
        // The word that the work begins goes nowhere.
        dup2(open("/dev/null", O_WRONLY), 1);
        const std::optional<bool> answer = RunWithinLimits(work, limits);
        _exit(!answer ? kTrialNotRunStatus : *answer ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return TrialResult::NotRun;
    if (!WIFEXITED(status))
        return TrialResult::Failed;
    return WEXITSTATUS(status) == 0 ? TrialResult::Passed
           : WEXITSTATUS(status) == kTrialNotRunStatus ? TrialResult::NotRun
                                                      : TrialResult::Failed;
}

TEST(TrialProcess, TheLimitsHoldTheWorkToAThreadsStackAndABudgetOfMemory)
{
    ASSERT_GE(DefaultThreadStackSize(), std::size_t{1} << 20);
    // The thread's stack also holds its thread-local storage, which a sanitizer's runtime makes
    // large: the stack is given room for that.
    TrialLimits stack;
    stack.stack = 4 << 20;
    auto recurse = [](std::size_t bytes) {
        return [bytes] { return Recurse(bytes) >= 0; };
    };
    EXPECT_EQ(WithinLimits(recurse(1 << 20), stack), TrialResult::Passed);
    EXPECT_EQ(WithinLimits(recurse(16 << 20), stack), TrialResult::Failed);
    EXPECT_EQ(WithinLimits([] { return false; }, stack), TrialResult::Failed);

    TrialLimits memory;
    memory.memory = 256 << 20;
    auto allocate = [](std::size_t bytes) {
        return [bytes] {
            void* block = std::malloc(bytes);
            if (block)
                std::memset(block, 1, bytes);
            return block != nullptr;
        };
    };
    EXPECT_EQ(WithinLimits(allocate(64 << 20), memory), TrialResult::Passed);
    EXPECT_EQ(WithinLimits(allocate(512 << 20), memory), TrialResult::Failed);
}

}  // namespace
