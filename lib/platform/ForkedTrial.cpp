#include "platform/ForkedTrial.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// How long one wait for the copy lasts before `keepWaiting` is asked again.
constexpr int kWaitSliceMs = 10;

// Lowers the soft limit of `resource` to `bytes`, unless it is lower already.
void Limit(int resource, std::size_t bytes)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0)
        return;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > bytes) {
        limit.rlim_cur = bytes;
        setrlimit(resource, &limit);
    }
}

// The address space this process has taken, in bytes (0 when it cannot be learnt).
std::size_t AddressSpaceInUse()
{
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return 0;
    return std::strtoull(text, nullptr, 10) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Waits up to one slice for the copy to end: on its process descriptor when there is one, else
// by sleeping a little.
void WaitSlice(int pidfd)
{
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        poll(&ended, 1, kWaitSliceMs);
        return;
    }
    timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

TrialResult Outcome(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TrialResult::Passed : TrialResult::Failed;
}

}  // namespace

std::size_t DefaultThreadStackSize()
{
    std::size_t size = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

TrialResult RunForkedTrial(const std::function<bool()>& work, const std::function<bool()>& keepWaiting,
                           const TrialLimits& limits)
{
    // Learnt before the copy is made: the copy's own figure would include what it allocates.
    const std::size_t inUse = limits.memory ? AddressSpaceInUse() : 0;
    const pid_t child = fork();
    if (child < 0)
        return TrialResult::NotRun;
    if (child == 0) {
        if (limits.stack)
            Limit(RLIMIT_STACK, limits.stack);
        if (limits.memory && inUse)
            Limit(RLIMIT_AS, inUse + limits.memory);
        const bool passed = work();
        // No exit handlers, no flushing of the streams shared with the caller.
        _exit(passed ? 0 : 1);
    }
    // Called directly: this glibc's header declares the wrapper without C linkage.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    TrialResult result = TrialResult::NotRun;
    for (;;) {
        WaitSlice(pidfd);
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            result = Outcome(status);
            break;
        }
        // A process that ignores SIGCHLD has its children reaped for it: the end is all there is
        // to know.
        if (ended < 0 && errno != EINTR)
            break;
        if (ended == 0 && !keepWaiting()) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            result = TrialResult::GivenUp;
            break;
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    return result;
}
