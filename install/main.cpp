// SFInstal: run once at the end of an installation. It takes no arguments and works in its own
// folder, wherever it is started from; what it finds goes to its log in the user's state folder
// and to one message: a box when started from the desktop, standard error otherwise.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "DisplayPresenter.h"
#include "InstallChecks.h"
#include "InstallLog.h"
#include "InstallNames.h"
#include "platform/RuntimePlaces.h"
#include "platform/registry/RegistryLocation.h"

namespace {

// Creates the folder and its parents, private to the user.
void MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

}  // namespace

int main()
{
    const std::string folder = ProgramFolder();
    if (chdir(folder.c_str()) != 0)
        return 1;
    const std::string state = UserStateFolder();
    if (!state.empty()) {
        MakeFolders(state);
        SetLogPath(state + "/" + kLogFileName);
    }
    DisplayPresenter presenter;
    // The program finds its help run-time and shell library in its own folder only.
    RunInstallChecker({folder}, ProgramPath());
    return 0;
}
