#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <csignal>
#include <thread>
#include <unistd.h>

#include "platform/SysIO.h"

namespace {

void Ignore(int) {}

// A read that waits on a pipe is interrupted by a signal whose handler does not restart
// calls; the data written later still arrive. The signal goes to the reading thread itself,
// again and again until the read has been retried, so the test does not depend on timing.
TEST(RetryInterrupted, GoesOnAfterASignalInterruptsTheCall)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = Ignore;  // no SA_RESTART: the read fails with EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    std::atomic<int> calls = 0;
    const pthread_t reader = pthread_self();
    std::thread writer([&] {
        while (calls.load() < 2) {
            pthread_kill(reader, SIGUSR1);
            usleep(10'000);
        }
        EXPECT_EQ(write(fds[1], "x", 1), 1);
    });
    char c = 0;
    ssize_t n = RetryInterrupted([&] {
        ++calls;
        return read(fds[0], &c, 1);
    });
    writer.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(c, 'x');
    EXPECT_GE(calls.load(), 2);  // the first read was interrupted
    close(fds[0]);
    close(fds[1]);
}

TEST(RetryInterrupted, HandsBackAnyOtherFailure)
{
    errno = 0;
    char c;
    EXPECT_EQ(RetryInterrupted([&] { return read(-1, &c, 1); }), -1);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
