#include "settings/SettingsKey.h"

#include "settings/RegAcces.h"

bool OpenSettingsKey(const char* keyName, bool readOnly)
{
    SetCurrentHKEY(0);
    if (SetCurrentSubKey(keyName, readOnly, false, false, KEY_ALL_ACCESS) == ERROR_SUCCESS)
        return true;
    // A read-only open of a missing key leaves the layer answering "not found"; forget that.
    if (regState.noSuchKey)
        CloseCurrentKey(true);
    return false;
}
