/*
 * Forks a child, sends its output to files in a temporary directory and reads them back once the
 * child has ended. Files, unlike pipes, cannot fill up and block the child while the parent waits.
 * RunProgram() puts the build directory before the name and leaves the rest to RunCommand().
 */
#include "RunProgram.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"

ProgramRun RunCommand(const std::vector<std::string>& command, const std::string& workingDir,
                      const std::vector<std::string>& environment, const char* standardOutput)
{
    TempDir capture;
    const std::string out = capture / "stdout";
    const std::string err = capture / "stderr";
    pid_t pid = fork();
    if (pid == 0) {
        // putenv() keeps the pointer it is given; the strings live on in the child until the exec.
        // Set before execvp(), a PATH given here also steers the lookup of the command.
        for (const std::string& setting : environment)
            putenv(const_cast<char*>(setting.c_str()));
        if (chdir(workingDir.c_str()) != 0)
            _exit(126);
        dup2(open("/dev/null", O_RDONLY), 0);
        // No O_CREAT for a given file, so it must exist already; a relative name is resolved in
        // `workingDir`. The capture file is then never made and `out` reads as empty.
        dup2(standardOutput ? open(standardOutput, O_WRONLY) : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        std::vector<char*> argv;
        for (const std::string& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached when the exec fails. _exit() keeps the child from flushing stdio buffers copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(out), ReadFileBytes(err)};
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingDir, const std::vector<std::string>& environment,
                      const char* standardOutput)
{
    std::vector<std::string> command{std::string(SIFTON_BUILD_DIR) + "/" + program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command, workingDir, environment, standardOutput);
}
