#include "platform/TrialProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/SysIO.h"

extern char** environ;

namespace {

// How long one wait for the program lasts before `keepWaiting` is asked again.
constexpr int kWaitSliceMs = 10;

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

// Waits up to one slice for the program to end or to say that its work has begun (on `said`, the
// reading end of its output, until it has): on its process descriptor when there is one, else by
// sleeping a little. Sets `begun` once the program has said so.
void WaitSlice(int pidfd, int& said, bool& begun)
{
    pollfd watched[2] = {{pidfd, POLLIN, 0}, {said, POLLIN, 0}};
    if (pidfd >= 0 || said >= 0) {
        poll(watched, 2, kWaitSliceMs);
    } else {
        timespec pause{0, 2 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (said < 0 || !(watched[1].revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    // One byte is the word; the end of the output without one only tells that the program ends.
    char byte = 0;
    begun = RetryInterrupted([&] { return read(said, &byte, 1); }) == 1;
    close(said);
    said = -1;
}

TrialResult Outcome(int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == kTrialNotRunStatus)
        return TrialResult::NotRun;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TrialResult::Passed : TrialResult::Failed;
}

// A file in memory holding `input`, read from its start by whoever is handed it; -1 when it
// cannot be made.
int InputFile(std::string_view input)
{
    const int fd = memfd_create("trial input", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!WriteFully(fd, input.data(), input.size()) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Starts the program with `input` as its standard input, `output` as its standard output and
// /dev/null as its error output, with no other descriptor of this process, no signal blocked and
// the signals this process may ignore back at their defaults. 0 when it could not be started.
pid_t Start(const std::vector<std::string>& arguments, int input, int output)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    pid_t child = 0;
    const bool ready = posix_spawn_file_actions_adddup2(&actions, input, 0) == 0 &&
                       posix_spawn_file_actions_adddup2(&actions, output, 1) == 0 &&
                       posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
                       posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                       posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                       posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
                       posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    if (ready && posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        child = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return ready ? child : 0;
}

struct ThreadWork {
    const std::function<bool()>* work;
    bool answer = false;
};

void* RunThreadWork(void* argument)
{
    auto* thread = static_cast<ThreadWork*>(argument);
    thread->answer = (*thread->work)();
    return nullptr;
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

TrialResult RunTrialProcess(const std::vector<std::string>& arguments, std::string_view input,
                            const std::function<bool(bool begun)>& keepWaiting)
{
    if (arguments.empty())
        return TrialResult::NotRun;
    const int inputFd = InputFile(input);
    if (inputFd < 0)
        return TrialResult::NotRun;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(inputFd);
        return TrialResult::NotRun;
    }
    const pid_t child = Start(arguments, inputFd, output[1]);
    close(inputFd);
    close(output[1]);
    int said = output[0];
    bool begun = false;
    if (child <= 0) {
        close(said);
        return TrialResult::NotRun;
    }
    // Called directly: this glibc's header declares the wrapper without C linkage.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    TrialResult result = TrialResult::NotRun;
    for (;;) {
        WaitSlice(pidfd, said, begun);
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
        if (ended == 0 && !keepWaiting(begun)) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            result = TrialResult::GivenUp;
            break;
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    if (said >= 0)
        close(said);
    return result;
}

std::optional<bool> RunWithinLimits(const std::function<bool()>& work, const TrialLimits& limits)
{
    // A caller that is killed, or gives up without killing, leaves no trial running on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (limits.memory) {
        rlimit space{};
        const std::size_t inUse = AddressSpaceInUse();
        if (inUse && getrlimit(RLIMIT_AS, &space) == 0 &&
            (space.rlim_cur == RLIM_INFINITY || space.rlim_cur > inUse + limits.memory)) {
            space.rlim_cur = inUse + limits.memory;
            setrlimit(RLIMIT_AS, &space);
        }
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return std::nullopt;
    ThreadWork thread{&work};
    pthread_t id{};
    // The caller's time limit counts from here, not from the program's start.
    const char begins = 1;
    WriteFully(1, &begins, 1);
    const bool started = (!limits.stack || pthread_attr_setstacksize(&attributes, limits.stack) == 0) &&
                         pthread_create(&id, &attributes, RunThreadWork, &thread) == 0;
    pthread_attr_destroy(&attributes);
    if (!started || pthread_join(id, nullptr) != 0)
        return std::nullopt;
    return thread.answer;
}
