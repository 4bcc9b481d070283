/*
 * Runs the package manager's query tool on a file's real path and picks the owner's name out of
 * what it prints. OwningPackage resolves the path, builds the command and scans the lines, while
 * OutputOf starts the child, drains its pipe and collects its exit status. A path that cannot be
 * resolved, a failed query and a search without a match all give an empty string, so a caller
 * cannot tell them apart.
 */
#include "platform/PackageOwner.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/SysIO.h"

extern char** environ;

namespace {

std::string& DatabaseOverride()
{
    static std::string folder;
    return folder;
}

// The standard output of the program `arguments[0]` (a full path), or false when it fails.
bool OutputOf(std::vector<std::string> arguments, std::string& output)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends close on exec, but the copy made as descriptor 1 does not, so the tool keeps
    // its output open.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // These pointers lead into `arguments`, which must stay unchanged until the child is started.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the loop below: while it is open, read would wait
    // for more instead of reporting the end of the output.
    close(pipeEnds[1]);
    if (started == 0) {
        char block[4096];
        for (;;) {
            const ssize_t n = RetryInterrupted([&] { return read(pipeEnds[0], block, sizeof block); });
            if (n <= 0)
                break;
            output.append(block, static_cast<std::size_t>(n));
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    // A started child is waited for even when reading failed, so that no zombie is left; if none
    // was started there is nothing to wait for.
    if (started != 0 || RetryInterrupted([&] { return waitpid(child, &status, 0); }) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string OwningPackage(const std::string& path)
{
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real))
        return {};
    // The package manager's own tool, by its full path: whatever the PATH holds.
    std::vector<std::string> query{"/usr/bin/dpkg-query"};
    if (!DatabaseOverride().empty())
        query.push_back("--admindir=" + DatabaseOverride());
    query.insert(query.end(), {"--search", "--", real});
    std::string output;
    if (!OutputOf(query, output))
        return {};
    // One line per match: "package[:arch][, package...]: path". Only a line naming the path
    // itself counts (a pattern match of a longer path does not).
    const std::string suffix = std::string(": ") + real;
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
            // For "libc6:amd64, libc6:i386: /usr/lib/x" the suffix ": /usr/lib/x" goes first, then
            // all from the first comma, then all from the colon, which leaves "libc6".
            std::string package = line.substr(0, line.size() - suffix.size());
            package = package.substr(0, package.find(','));
            return package.substr(0, package.find(':'));
        }
    }
    return {};
}

void SetPackageDatabase(const std::string& folder)
{
    DatabaseOverride() = folder;
}
