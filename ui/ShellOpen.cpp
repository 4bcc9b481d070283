/*
 * Asks the shell to open the address and reports a failure to the user.
 */
#include "ui/ShellOpen.h"

#include <cerrno>

#include "common/ErrorReport.h"
#include "ShellApi.h"
#include "settings/WindowPlacement.h"

bool OpenWebAddress(QWidget* owner, const char* address)
{
    errno = 0;
    // By ShellExecute's convention, only results above 32 mean success.
    if (ShellExecuteA(owner, "open", address, nullptr, nullptr, SW_SHOWNORMAL) > 32)
        return true;
    ReportSysError("Unable to start web browser");
    return false;
}
