#pragma once
// Opening a key below the settings root of HKEY_CURRENT_USER through the registry access
// layer, for code that reads or writes a few values and closes the key again.

// Opens `keyName` (relative to the settings root): an existing key for reading, or a key opened
// or created with full access for writing. True when the key is open; the caller then closes it
// with CloseCurrentKey(false). A key that does not exist gives false without a message; other
// failures are reported by the registry layer.
bool OpenSettingsKey(const char* keyName, bool readOnly);
