/*
 * Builds a null-terminated argument vector and passes it to posix_spawn, turning a failure into
 * false with errno set.
 */
#include "platform/StartProcess.h"

#include <cerrno>
#include <spawn.h>

extern char** environ;

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        // posix_spawn returns its error number and need not set errno.
        errno = error;
        return false;
    }
    return true;
}
