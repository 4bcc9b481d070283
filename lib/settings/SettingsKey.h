#pragma once
// A registry key held open by the settings layer for the life of one object. While it lives,
// the layer's reads and writes on this thread (GetRegLong, SetRegString, ...) go to its key;
// when it ends, on whichever path leaves the scope, it closes the key and the key that was
// current before it is current again. Each object keeps its own state, so keys opened in
// nested scopes or on two threads never meet and none can be left open or closed in place of
// another.

#include <cstdint>

#include "settings/RegAcces.h"

class TSettingsKey {
public:
    // `keyName` below the settings root of HKEY_CURRENT_USER: an existing key for reading, or a
    // key opened or created with full access for writing. A key that does not exist leaves the
    // object closed without a message (reads then answer "not found"); other failures are
    // reported by the registry layer.
    TSettingsKey(const char* keyName, bool readOnly);
    // Any key: `rootIndex` as SetCurrentHKEY takes it, the rest as SetCurrentSubKey does.
    TSettingsKey(int rootIndex, const char* subKey, bool readOnly, bool fullPath,
                 std::uint32_t access = KEY_ALL_ACCESS);
    ~TSettingsKey();
    TSettingsKey(const TSettingsKey&) = delete;
    TSettingsKey& operator=(const TSettingsKey&) = delete;

    bool IsOpen() const { return state.subKey != nullptr; }
    explicit operator bool() const { return IsOpen(); }
    // What opening the key returned (ERROR_FILE_NOT_FOUND for a missing key read-only).
    long OpenCode() const { return openCode; }
    HKEY Handle() const { return state.subKey; }
    // Closes the key before the object ends, reporting a failure as CloseCurrentKey does; the
    // key that was current before this one is current again. Returns the code of the close.
    long Close();

private:
    RegAccesState state;
    RegAccesState* previous = nullptr;
    long openCode = ERROR_SUCCESS;
    bool active = true;
};
