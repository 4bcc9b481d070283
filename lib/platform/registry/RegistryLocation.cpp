/*
 * Works out where the registry files belong from environment variables and from the running
 * program's own path in /proc. Nothing is created or opened here; the administrator's file is the
 * one path that is checked for existence.
 */
#include "platform/registry/RegistryLocation.h"

#include "platform/RuntimePlaces.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>


std::string DefaultUserRegistryFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder = config && config[0] == '/' ? std::string(config) : HomeFolder() + "/.config";
    return folder + "/Marrowby/user.reg";
}

std::string ProgramPath()
{
    std::string program(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", program.data(), program.size());
        if (n <= 0)
            return ".";
        // readlink cuts a long path silently and adds no terminator. A result that fills the
        // buffer may be cut, so the buffer grows from 256 to 512 and so on.
        if (static_cast<std::size_t>(n) < program.size()) {
            program.resize(static_cast<std::size_t>(n));
            break;
        }
        program.resize(program.size() * 2);
    }
    return program;
}

std::string ProgramFolder()
{
    const std::string program = ProgramPath();
    if (program == ".")
        return program;
    std::size_t slash = program.rfind('/');
    // For a program in "/" the folder is empty, so that adding "/system.reg" gives no double
    // slash.
    return slash == 0 ? "" : program.substr(0, slash);
}

std::vector<std::string> SystemRegistryCandidates()
{
    std::string folder = ProgramFolder();
    return {folder + "/system.reg", folder + "/../lib/sifton/system.reg"};
}

std::string AdministratorRegistryFile()
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = list.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;  // relative entries are to be ignored
        const std::string file = folder + "/Marrowby/system.reg";
        struct stat info;
        if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return file;
    }
    return {};
}
