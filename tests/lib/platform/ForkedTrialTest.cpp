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
    EXPECT_EQ(RunForkedTrial([] {}, patient), TrialResult::Passed);
    EXPECT_EQ(RunForkedTrial([] { std::abort(); }, patient), TrialResult::Crashed);

    // Work that never ends: the waiter is asked until it says no.
    asked = 0;
    auto givesUp = [&] { return ++asked < 3; };
    EXPECT_EQ(RunForkedTrial([] { for (;;) {} }, givesUp), TrialResult::GivenUp);
    EXPECT_EQ(asked, 3);
    // The copy was reaped: no child is left.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // Nothing the copy changes reaches this process.
    int value = 1;
    EXPECT_EQ(RunForkedTrial([&] { value = 2; }, patient), TrialResult::Passed);
    EXPECT_EQ(value, 1);
}

TEST(ForkedTrial, TheStackLimitHoldsTheCopyToAThreadsStack)
{
    auto patient = [] { return true; };
    const std::size_t stack = DefaultThreadStackSize();
    ASSERT_GE(stack, std::size_t{1} << 20);
    EXPECT_EQ(RunForkedTrial([] { Recurse(256 * 1024); }, patient, 1 << 20), TrialResult::Passed);
    EXPECT_EQ(RunForkedTrial([] { Recurse(4 * 1024 * 1024); }, patient, 1 << 20), TrialResult::Crashed);
}

}  // namespace
