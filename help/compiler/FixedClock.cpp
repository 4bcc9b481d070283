// sifton_fixed_clock EPOCH COMMAND [ARGS...]: runs COMMAND with every clock standing at EPOCH
// (seconds since 1970) and its addresses not randomised, for a build step that stamps its output
// with the time of the build and cannot be told otherwise. The help compiler is such a step: it
// writes the time of day, to the millisecond, into the help file, and a few bytes it never sets
// are whatever its stack held, which moves with the randomised addresses; no two builds of one
// source would be alike. The command runs under ptrace, and the answers of the clock's system
// calls (time, gettimeofday, clock_gettime) are overwritten as they return. This reaches a
// statically linked program such as the help compiler, which a preloaded library cannot; a
// program that reads the clock through the vDSO makes no system call and keeps the real time.
// Where tracing is not allowed, the command runs as it is, and a warning says so.
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Writes `words` 8-byte words at `address` in the traced process.
bool Poke(pid_t child, unsigned long long address, const long* words, int count)
{
    for (int i = 0; i < count; ++i)
        if (ptrace(PTRACE_POKEDATA, child, address + 8ull * i, words[i]) == -1)
            return false;
    return true;
}

// At the return of a clock's system call, makes it answer with the fixed time. (A stop at the
// entry of a call shows -ENOSYS as its result; so does a failed call: neither is touched.)
void FixAnswer(pid_t child, long epoch)
{
    user_regs_struct regs{};
    if (ptrace(PTRACE_GETREGS, child, nullptr, &regs) == -1 || static_cast<long long>(regs.rax) < 0)
        return;
    const long fixed[2] = {epoch, 0};
    switch (regs.orig_rax) {
    case SYS_time:
        if (regs.rdi)
            Poke(child, regs.rdi, fixed, 1);
        regs.rax = static_cast<unsigned long long>(epoch);
        ptrace(PTRACE_SETREGS, child, nullptr, &regs);
        break;
    case SYS_gettimeofday:
        if (regs.rdi)
            Poke(child, regs.rdi, fixed, 2);
        break;
    case SYS_clock_gettime:
        // Every clock stands still: elapsed times come out as 0, the same in every build.
        if (regs.rsi)
            Poke(child, regs.rsi, fixed, 2);
        break;
    default:
        break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s EPOCH COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long epoch = std::strtol(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || epoch < 0) {
        std::fprintf(stderr, "%s: \"%s\" is not a time in seconds\n", argv[0], argv[1]);
        return 2;
    }
    const pid_t child = fork();
    if (child == -1) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        personality(ADDR_NO_RANDOMIZE);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0)
            raise(SIGSTOP);
        else
            std::fprintf(stderr, "%s: cannot fix the clock (%s); %s keeps the real time\n", argv[0],
                         std::strerror(errno), argv[2]);
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    bool traced = false;
    for (;;) {
        if (waitpid(child, &status, 0) == -1) {
            std::perror("waitpid");
            return 2;
        }
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        if (!WIFSTOPPED(status))
            continue;
        int deliver = 0;
        const int signal = WSTOPSIG(status);
        if (!traced && signal == SIGSTOP) {
            // The child's own stop before it runs the command: tracing starts here.
            traced = true;
            ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        } else if (signal == (SIGTRAP | 0x80)) {
            FixAnswer(child, epoch);
        } else if (signal != SIGTRAP) {
            deliver = signal;  // the command's own signals go on to it
        }
        ptrace(PTRACE_SYSCALL, child, nullptr, deliver);
    }
}
