#include "platform/PackageOwner.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <vector>

namespace {

std::string& DatabaseOverride()
{
    static std::string folder;
    return folder;
}

bool Lists(const std::string& listFile, const std::string& path)
{
    std::ifstream list(listFile);
    std::string line;
    while (std::getline(list, line))
        if (line == path)
            return true;
    return false;
}

// "sifton.list" or "sifton:amd64.list" gives "sifton".
std::string PackageOf(const std::string& listName)
{
    std::string name = listName.substr(0, listName.size() - 5);
    return name.substr(0, name.find(':'));
}

}  // namespace

std::string OwningPackage(const std::string& path)
{
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real))
        return {};
    const std::string database = DatabaseOverride().empty() ? "/var/lib/dpkg/info" : DatabaseOverride();
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(database.c_str()), closedir);
    if (!folder)
        return {};
    std::vector<std::string> lists;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".list") == 0)
            lists.push_back(name);
    }
    // This program's own package first: it is the one that usually owns its folders.
    for (const std::string& name : lists)
        if (PackageOf(name) == "sifton" && Lists(database + "/" + name, real))
            return PackageOf(name);
    for (const std::string& name : lists)
        if (PackageOf(name) != "sifton" && Lists(database + "/" + name, real))
            return PackageOf(name);
    return {};
}

void SetPackageDatabase(const std::string& folder)
{
    DatabaseOverride() = folder;
}
