/*
 * Lists the folders to search in order of precedence and returns the first match, so a folder
 * listed twice does no harm.
 */
#include "platform/SearchPath.h"

#include <cstdlib>
#include <sys/stat.h>

#include "platform/registry/RegistryLocation.h"

std::vector<std::string> SystemSearchFolders()
{
    std::vector<std::string> folders{ProgramFolder(), "."};
    if (const char* path = std::getenv("PATH")) {
        const std::string list = path;
        std::size_t start = 0;
        for (;;) {
            // A PATH of "/usr/bin::/bin" adds "/usr/bin", "." and "/bin"; one that is set but
            // empty adds a single ".", and an unset one adds nothing.
            const std::size_t colon = list.find(':', start);
            std::string folder = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            folders.push_back(folder.empty() ? "." : folder);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    return folders;
}

bool IsFile(const std::string& path)
{
    struct stat info;
    // stat follows links, so a link to a folder does not count and neither does a dangling one;
    // execute permission is not looked at.
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string FindInFolders(const std::vector<std::string>& folders, const std::string& name)
{
    for (const std::string& folder : folders) {
        std::string candidate = folder + "/" + name;
        if (IsFile(candidate))
            return candidate;
    }
    return {};
}
