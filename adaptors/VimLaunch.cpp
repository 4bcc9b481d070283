/*
 * Finds out how Vim can be shown on this desktop and picks the command for it. ExamineVimDesktop
 * runs the chosen Vim for its server list and, if needed, its version text, and gathers the
 * answers in a TVimDesktop. ChooseVimCommand then decides from that struct alone, without running
 * anything. The probes block the caller until the Vim they started ends.
 */
#include "VimLaunch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/SpawnDetached.h"

extern char** environ;

namespace {

// Runs `argv` to its end; true when it ended with status 0, its standard output in `text`.
bool RunForOutput(const std::vector<std::string>& argv, std::string& text)
{
    // execve wants a null-terminated array of pointers; these point into `argv`, which outlives
    // the call.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int out[2];
    // Close-on-exec drops both pipe ends in the started program, while the copy that dup2 puts on
    // descriptor 1 stays open.
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 2);
        execve(args[0], args.data(), environ);
        // _exit skips the exit handlers and stream buffers copied from the parent; 127 makes a
        // failed execve look like a failed run.
        _exit(127);
    }
    // The parent must drop its write end, or read would never report the end of the output.
    close(out[1]);
    char block[512];
    ssize_t got;
    while (child > 0 && (got = read(out[0], block, sizeof block)) != 0) {
        if (got > 0)
            text.append(block, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    // Reaps the child so that no zombie stays behind, and starts again when a signal interrupts
    // the wait.
    if (child > 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ListsServer(const std::string& list)
{
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        // Compares the whole line, so a server named "SIFTON1" does not count as ours.
        if (list.compare(start, (end == std::string::npos ? list.size() : end) - start, kVimServerName) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Vim's version text names its GUI on its first line ("... with GTK3 GUI.", "... without GUI.").
bool VersionHasGui(const std::string& version)
{
    const std::string first = version.substr(0, version.find('\n'));
    return first.find(" GUI") != std::string::npos && first.find("without GUI") == std::string::npos;
}

bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

TVimDesktop ExamineVimDesktop(const TOpenRequest& request)
{
    TVimDesktop desktop;
    std::string servers;
    desktop.clientServer = RunForOutput({request.editor, "--serverlist"}, servers);
    desktop.serverRunning = desktop.clientServer && ListsServer(servers);
    // A running server decides the choice by itself, so the remaining probes are skipped and their
    // fields keep their defaults.
    if (desktop.serverRunning)
        return desktop;
    desktop.display = Set("DISPLAY") || Set("WAYLAND_DISPLAY");
    if (desktop.display) {
        std::string version;
        desktop.hasGui = RunForOutput({request.editor, "--version"}, version) && VersionHasGui(version);
        // gvim is looked up only when the chosen Vim cannot open a window itself.
        if (!desktop.hasGui)
            desktop.gvim = FindOnPath("gvim");
    }
    desktop.terminal = FindOnPath("x-terminal-emulator");
    return desktop;
}

std::vector<std::string> ChooseVimCommand(const TOpenRequest& request, const TVimDesktop& desktop)
{
    if (desktop.serverRunning)
        return VimRemote(request);
    if (desktop.display && (desktop.hasGui || !desktop.gvim.empty())) {
        // With no server of ours running, the graphical Vim edits the file itself and becomes
        // that server; "-g" starts the GUI also for a Vim started under a terminal Vim's name.
        TOpenRequest gui = request;
        if (!desktop.hasGui)
            gui.editor = desktop.gvim;
        // With "-g" put in after the executable, the vector reads {editor, "-g", "--servername",
        // ...}.
        std::vector<std::string> argv = VimRemote(gui);
        argv.insert(argv.begin() + 1, "-g");
        return argv;
    }
    // Reached without a display or without a graphical Vim; the server name is passed only to a
    // Vim that answered --serverlist.
    if (!desktop.terminal.empty())
        return VimInTerminal(desktop.terminal, request, desktop.clientServer);
    return {};
}

std::string NoWayToShowVim(const TOpenRequest& request)
{
    return "No terminal emulator (x-terminal-emulator) to run " + request.editor +
           " in, and no graphical Vim (gvim) to show the file instead.\nInstall either of them, or choose another "
           "editor through the menu item Options|Choose text editor";
}
