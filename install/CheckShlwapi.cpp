/*
 * Settles the name of the shell-helper library: when the library is already on the search path or
 * in the current folder, the shipped copy is deleted, and otherwise that copy is renamed to the
 * real name.
 */
#include "InstallChecks.h"

#include <cstdio>
#include <unistd.h>

#include "InstallLog.h"
#include "InstallNames.h"
#include "RestoreAdvice.h"
#include "platform/FullPath.h"
#include "platform/SearchPath.h"

bool CheckShlwapi(const std::vector<std::string>& folders)
{
    if (!FindInFolders(folders, kShellLibrary).empty() || IsFile(kShellLibrary)) {
        // A shipped copy that is already gone is no error, so a run after a successful rename
        // finds the library and returns true without touching anything.
        if (IsFile(kShippedShellLibrary) && unlink(kShippedShellLibrary) != 0) {
            LogSysError("Could not delete the file \"%s\" from the %s download directory. This file is not needed on "
                        "your system, so please delete it manually",
                        kShippedShellLibrary, kProduct);
            return false;
        }
        return true;
    }
    if (!IsFile(kShippedShellLibrary)) {
        std::string here;
        CurrentDirectory(here);
        LogError("Cannot find the file \"%s\". It should have come with the Sifton package. %s", kShellLibrary,
                 RestoreAdvice(here).c_str());
        return false;
    }
    // Reached only when the library is absent and the shipped copy is present.
    if (std::rename(kShippedShellLibrary, kShellLibrary) != 0) {
        LogSysError("Could not rename the file \"%s\" to \"%s\" in the %s download directory. This file (%s) is needed "
                    "on your system, so please rename it manually (from \"%s\" to \"%s\")",
                    kShippedShellLibrary, kShellLibrary, kProduct, kShellLibrary, kShippedShellLibrary, kShellLibrary);
        return false;
    }
    return true;
}
