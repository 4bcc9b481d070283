// An editor adaptor library: answers the five calls of the editor library contract for one
// external editor (SF_ADAPTOR_KIND) by starting that editor, found through the user's
// "DfltEditorPath" setting, with the file at the line.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AdaptorCommand.h"
#include "EditorContract.h"
#include "platform/SpawnDetached.h"
#include "platform/registry/Registry.h"

#ifndef SF_ADAPTOR_KIND
#error "SF_ADAPTOR_KIND names the editor kind the library serves"
#endif

extern char** environ;

namespace {

// The user's "DfltEditorPath" below the program's settings key, or "".
std::string StoredEditorPath()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Marrowby\\Sifton", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    std::uint32_t type = 0, size = 0;
    std::string value;
    if (RegQueryValueEx(key, "DfltEditorPath", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<std::uint8_t> data(size + 1, 0);
        if (RegQueryValueEx(key, "DfltEditorPath", nullptr, &type, data.data(), &size) == ERROR_SUCCESS)
            value = reinterpret_cast<const char*>(data.data());
    }
    RegCloseKey(key);
    return value;
}

// Runs `argv` to its end; true when it ended with status 0, its standard output in `text`.
bool RunForOutput(const std::vector<std::string>& argv, std::string& text)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execve(args[0], args.data(), environ);
        _exit(127);
    }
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
        if (list.compare(start, (end == std::string::npos ? list.size() : end) - start, kVimServerName) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Vim: a running Vim of ours takes the file through Vim's client-server when this Vim has it;
// otherwise a new terminal Vim starts in the desktop's terminal emulator.
std::vector<std::string> VimCommand(const TOpenRequest& request)
{
    std::string servers;
    const bool clientServer = RunForOutput({request.editor, "--serverlist"}, servers);
    if (clientServer && ListsServer(servers))
        return VimRemote(request);
    const std::string terminal = FindOnPath("x-terminal-emulator");
    if (terminal.empty())
        return {};
    return VimInTerminal(terminal, request, clientServer);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool Ed_Init(void*, THelpTopicFunction)
{
    return true;
}

__attribute__((visibility("default"))) void Ed_FindString(const char* path, const char*, std::int32_t line,
                                                          std::uint32_t, std::uint16_t, std::int32_t column,
                                                          std::int32_t length)
{
    TOpenRequest request;
    request.editor = StoredEditorPath();
    if (request.editor.empty()) {
        fprintf(stderr, "No path to the editor is stored (\"DfltEditorPath\"): choose the editor again\n");
        return;
    }
    request.path = AbsolutePath(path);
    request.line = line > 0 ? line : 1;
    request.column = column > 0 ? column : 0;
    request.length = length > 0 ? length : 0;
    std::vector<std::string> argv = SF_ADAPTOR_KIND == Vim ? VimCommand(request) : LineCommand(request);
    if (argv.empty()) {
        fprintf(stderr, "No terminal emulator (x-terminal-emulator) to run %s in\n", request.editor.c_str());
        return;
    }
    if (int error = SpawnDetached(argv))
        fprintf(stderr, "Could not start %s: %s\n", argv[0].c_str(), strerror(error));
}

__attribute__((visibility("default"))) void Ed_UnInit(bool) {}

__attribute__((visibility("default"))) std::uint8_t Ed_GetDfltEditor()
{
    return SF_ADAPTOR_KIND;
}

__attribute__((visibility("default"))) bool Ed_CanClose()
{
    return true;
}

}  // extern "C"
