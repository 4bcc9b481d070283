#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

#include "platform/SysIO.h"

namespace {

void Ignore(int) {}

// A read that waits on a pipe is interrupted by a signal whose handler does not restart
// calls; the data written later still arrive.
TEST(RetryInterrupted, GoesOnAfterASignalInterruptsTheCall)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = Ignore;  // no SA_RESTART: the read fails with EINTR
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    itimerval timer = {};
    timer.it_value.tv_usec = 20'000;
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);
    std::thread writer([&] {
        usleep(200'000);
        EXPECT_EQ(write(fds[1], "x", 1), 1);
    });
    char c = 0;
    int calls = 0;
    ssize_t n = RetryInterrupted([&] {
        ++calls;
        return read(fds[0], &c, 1);
    });
    writer.join();
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(c, 'x');
    EXPECT_GE(calls, 2);  // the first read was interrupted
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
