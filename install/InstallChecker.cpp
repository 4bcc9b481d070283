/*
 * Runs the checks in a fixed order and goes on after a failed one; only SeedDefaultEditor's result
 * decides whether a later step runs.
 */
#include "InstallChecks.h"

#include <unistd.h>

#include "common/ErrorReport.h"
#include "InstallLog.h"
#include "InstallNames.h"

void RunInstallChecker(const std::vector<std::string>& folders, const std::string& ownPath)
{
    try {
        // Deleted before the version test, so an old log goes even when code 6 skips the checks.
        unlink(LogPath().c_str());
        for (const char* leftover : kLeftovers)
            unlink(leftover);
        const int versionCode = WindowsVersion();
        if (versionCode == 6)
            return;
        CheckHtmlHelp(versionCode, folders);
        if (SeedDefaultEditor())
            PutBackBuiltInEditorLibrary();
        CheckShlwapi(folders);
        FinishLog(ownPath);
    } catch (clException& problem) {
        problem.Show();
    }
}
