#pragma once
// Runs a program of the build directory as a separate process and collects what it wrote.

#include <string>
#include <vector>

struct ProgramRun {
    int status;       // exit status, or -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `program` (a file name in the build directory) with `arguments` in the folder
// `workingDir`, with the extra environment `environment` ("NAME=value"), standard input empty.
// With `standardOutput` the program writes its standard output to that file, not collected.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingDir, const std::vector<std::string>& environment = {},
                      const char* standardOutput = nullptr);

// The same for any command: `command[0]` is a path, or a name looked up along PATH.
ProgramRun RunCommand(const std::vector<std::string>& command, const std::string& workingDir,
                      const std::vector<std::string>& environment = {}, const char* standardOutput = nullptr);
