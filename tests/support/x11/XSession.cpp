/*
 * Starts Xvfb, learns its display number through a pipe, exports DISPLAY and then starts openbox,
 * which finds the server through that variable. A step that fails leaves its reason in `problem`,
 * and this text is what makes Running() false. The destructor stops both children, the window
 * manager first because it is a client of the server.
 */
#include "XSession.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const XSession* current = nullptr;

// Starts `argv` with standard input, output and error on /dev/null; it inherits every other
// descriptor that is not close-on-exec.
pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp() returns the error number itself rather than setting errno.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Does not block. A true result also reaps the child, so asking again about the same pid gives
// false.
bool Exited(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void Stop(pid_t& pid)
{
    // The guard matters: kill() with -1 would signal every process the user may signal. Setting
    // `pid` to -1 at the end makes a second call harmless.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Leaves the child about a second, 50 waits of 20 ms, to end on SIGTERM.
    for (int i = 0; i < 50 && !Exited(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
    pid = -1;
}

// True when the program `argv` runs and exits with 0.
bool Succeeds(const std::vector<std::string>& argv)
{
    const pid_t pid = Spawn(argv);
    if (pid < 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

const XSession* CurrentXSession()
{
    return current;
}

XSession::XSession()
{
    // Set before anything is started, so that tests can find the session and read Problem() even
    // when startup fails.
    current = this;
    if (StartServer())
        StartWindowManager();
}

XSession::~XSession()
{
    if (current == this)
        current = nullptr;
    Stop(windowManager);
    Stop(server);
}

bool XSession::StartServer()
{
    // Xvfb picks a free display itself and writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0) {
        problem = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // The write end is not close-on-exec, so Xvfb inherits it under the same descriptor number
    // that it is told here.
    server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
    // With the parent's copy closed, read() reports end of file if Xvfb dies, and the loop below
    // ends without waiting for the deadline.
    close(fds[1]);
    if (server < 0) {
        close(fds[0]);
        problem = "Xvfb cannot be started (apt-get install xvfb)";
        return false;
    }
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may arrive in pieces; the newline marks it as complete. poll() returns at least
    // every 200 ms so that the deadline of 20 seconds is checked.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&wait, 1, 200) <= 0)
            continue;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        problem = "Xvfb started but named no display";
        Stop(server);
        return false;
    }
    // "99\n" becomes ":99".
    display = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

bool XSession::StartWindowManager()
{
    windowManager = Spawn({"openbox", "--sm-disable"});
    if (windowManager < 0) {
        problem = "openbox cannot be started (apt-get install openbox)";
        return false;
    }
    // The window manager has the screen once it names itself on the root window.
    for (int i = 0; i < 100; ++i) {
        // The status of the pipeline is that of grep: 0 once the property holds a window id.
        if (Succeeds({"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"}))
            return true;
        if (Exited(windowManager)) {
            // Exited() has reaped the process, and its pid may be given to another one, so the
            // destructor must not signal it.
            windowManager = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Reached when openbox ended early and when the 100 tries ran out. In the second case it keeps
    // running until the destructor stops it.
    problem = "openbox did not take the screen (is xprop from x11-utils installed?)";
    return false;
}
