/*
 * Opens a web address through the shell and reports a failure.
 */
#include "ui/ShellOpen.h"

#include <cerrno>

#include "ErrorReport.h"
#include "ShellApi.h"
#include "WindowPlacement.h"

bool OpenWebAddress(QWidget* owner, const char* address)
{
    errno = 0;
    // ShellExecuteA signals success only by a value above 32.
    if (ShellExecuteA(owner, "open", address, nullptr, nullptr, SW_SHOWNORMAL) > 32)
        return true;
    ReportSysError("Unable to start web browser");
    return false;
}
