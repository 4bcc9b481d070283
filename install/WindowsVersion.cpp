/*
 * Turns the platform and version numbers into one code, trying a second form of the query before
 * giving up.
 */
#include "InstallChecks.h"

#include "platform/SystemVersion.h"

int WindowsVersion()
{
    SystemVersionInfo info;
    if (!GetSystemVersion(info, true) && !GetSystemVersion(info, false))
        return 6;
    const unsigned major = info.majorVersion;
    const unsigned minor = info.minorVersion;
    switch (info.platformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        // 4.0 gives 0, 4.10 gives 1 and 4.90 gives 2.
        if (major > 4 || (major == 4 && minor > 0))
            return minor < 90 ? 1 : 2;
        return 0;
    case VER_PLATFORM_WIN32_NT:
        if (major <= 4)
            return 3;
        return minor == 0 ? 4 : 5;
    default:
        return 6;
    }
}
