/*
 * Opens a key in a state owned by the object and puts the earlier state back on closing.
 */
#include "settings/SettingsKey.h"

TSettingsKey::TSettingsKey(const char* keyName, bool readOnly) : TSettingsKey(0, keyName, readOnly, false) {}

TSettingsKey::TSettingsKey(int rootIndex, const char* subKey, bool readOnly, bool fullPath, std::uint32_t access)
{
    previous = SwapCurrentRegState(&state);
    try {
        SetCurrentHKEY(rootIndex);
        openCode = SetCurrentSubKey(subKey, readOnly, fullPath, false, access);
    } catch (...) {
        // The destructor does not run when a constructor body throws, so the state is put back
        // here.
        Close();
        throw;
    }
}

TSettingsKey::~TSettingsKey() { Close(); }

long TSettingsKey::Close()
{
    if (!active)
        return ERROR_SUCCESS;
    // Cleared first, so a second Close() or the destructor does nothing.
    active = false;
    // The close works on this object's state even if a later key is current meanwhile.
    RegAccesState* current = SwapCurrentRegState(&state);
    RegAccesState* after = current == &state ? previous : current;
    long code;
    try {
        code = CloseCurrentKey(true);
    } catch (...) {
        SwapCurrentRegState(after);
        throw;
    }
    SwapCurrentRegState(after);
    return code;
}
