// SFInstal: run once at the end of an installation, in the program folder. It takes no
// arguments; what it finds goes to its log and one message box.
#include "DisplayPresenter.h"
#include "InstallChecks.h"
#include "platform/SearchPath.h"
#include "platform/registry/RegistryLocation.h"

int main()
{
    InstallDisplayPresenter();
    RunInstallChecker(SystemSearchFolders(), ProgramPath());
    return 0;
}
