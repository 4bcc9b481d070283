#include "InstallChecks.h"

#include <unistd.h>

#include "InstallLog.h"
#include "InstallNames.h"
#include "RestoreAdvice.h"
#include "platform/FullPath.h"
#include "platform/SearchPath.h"
#include "platform/StartProcess.h"

namespace {

// Starts the help run-time's installer, from the current folder when it is there, else from
// the search path. False after logging why it could not.
bool RunHelpInstaller(const std::vector<std::string>& folders)
{
    const bool inCurrentFolder = IsFile(kHelpInstaller);
    const std::string installer = inCurrentFolder ? std::string(kHelpInstaller) : FindInFolders(folders, kHelpInstaller);
    if (installer.empty()) {
        LogError("Cannot find the Microsoft program %s. This file is needed to install HTML Help DLLs needed by %s's "
                 "Help. If you don't have this file, please download it from the web site of %s (see Help|About), "
                 "or the Microsoft site, and run it. It will automatically install all needed files",
                 kHelpInstaller, kProduct, kCompany);
        return false;
    }
    if (!StartProgram(installer)) {
        LogSysError("Could not run the %s program. This attempted to install files needed by Microsoft HTML Help, as "
                    "used by %s\n*** Please try running it manually",
                    kHelpInstaller, kProduct);
        return false;
    }
    // Only the copy that came with this installation goes; one found on the search path
    // belongs to the system.
    if (inCurrentFolder)
        unlink(kHelpInstaller);
    return true;
}

}  // namespace

bool CheckHtmlHelp(int versionCode, const std::vector<std::string>& folders)
{
    const char* missing = nullptr;
    for (const char* file : kHtmlHelpFiles) {
        if (FindInFolders(folders, file).empty()) {
            missing = file;
            break;
        }
    }
    if (!missing)
        return true;
    if (versionCode >= 4) {
        // The help run-time comes with the installation, not with the system.
        std::string here;
        CurrentDirectory(here);
        LogError("This installation is missing the following file needed by %s's Help viewer - \"%s\"\n"
                 "Without this, %s's Help will not work. %s",
                 kProduct, missing, kProduct, RestoreAdvice(here).c_str());
        return false;
    }
    return RunHelpInstaller(folders);
}
