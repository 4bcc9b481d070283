// Work tried in a copy of the process: how it ended is told, the copy is killed when the waiter
// gives up, and the stack limit holds the copy to a thread's stack.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ForkedTrial.h"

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

TEST(ForkedTrial, TellsHowTheWorkEndedAndKillsItWhenTheWaiterGivesUp)
{
    int asked = 0;
    auto patient = [&] {
        ++asked;
        return true;
    };
    EXPECT_EQ(RunForkedTrial([] { return true; }, patient), TrialResult::Passed);
    EXPECT_EQ(RunForkedTrial([] { return false; }, patient), TrialResult::Failed);
    EXPECT_EQ(RunForkedTrial([]() -> bool { std::abort(); }, patient), TrialResult::Failed);

    // Work that never ends: the waiter is asked until it says no.
    asked = 0;
    auto givesUp = [&] { return ++asked < 3; };
    EXPECT_EQ(RunForkedTrial([]() -> bool { for (;;) {} }, givesUp), TrialResult::GivenUp);
    EXPECT_EQ(asked, 3);
    // The copy was reaped: no child is left.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // Nothing the copy changes reaches this process.
    int value = 1;
    EXPECT_EQ(RunForkedTrial(
                  [&] {
                      value = 2;
                      return true;
                  },
                  patient),
              TrialResult::Passed);
    EXPECT_EQ(value, 1);
}

// The limits hold the copy to a thread's stack and to a budget of memory.
TEST(ForkedTrial, TheLimitsHoldTheCopy)
{
    auto patient = [] { return true; };
    ASSERT_GE(DefaultThreadStackSize(), std::size_t{1} << 20);
    TrialLimits stack;
    stack.stack = 1 << 20;
    auto recurse = [](std::size_t bytes) {
        return [bytes] { return Recurse(bytes) >= 0; };
    };
    EXPECT_EQ(RunForkedTrial(recurse(256 * 1024), patient, stack), TrialResult::Passed);
    EXPECT_EQ(RunForkedTrial(recurse(4 * 1024 * 1024), patient, stack), TrialResult::Failed);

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
    EXPECT_EQ(RunForkedTrial(allocate(64 << 20), patient, memory), TrialResult::Passed);
    EXPECT_EQ(RunForkedTrial(allocate(512 << 20), patient, memory), TrialResult::Failed);
}

}  // namespace
