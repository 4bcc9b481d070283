/*
 * Chooses the repair command by whether a package owns the folder.
 */
#include "RestoreAdvice.h"

#include "platform/PackageOwner.h"

std::string RestoreAdvice(const std::string& programFolder)
{
    const std::string package = OwningPackage(programFolder);
    if (!package.empty())
        return "Reinstall the package " + package + " to bring it back: sudo apt-get install --reinstall " + package;
    // For example, /usr/local/lib/sifton gives the prefix /usr/local; a folder that is exactly
    // /lib/sifton stays whole, since cutting it would leave an empty prefix.
    std::string prefix = programFolder;
    const std::string below = "/lib/sifton";
    if (prefix.size() > below.size() && prefix.compare(prefix.size() - below.size(), below.size(), below) == 0)
        prefix.resize(prefix.size() - below.size());
    return "Run the installation step again to bring it back: cmake --install <build folder> --prefix " + prefix;
}
