#pragma once
// The per-user editor settings below the settings key "Sifton": "Default Text Editor" (the
// editor kind, 1 when missing), "DfltEditorPath" (the chosen editor's executable) and
// "Alternate Editor" (the name of the Other editor), each read once and then kept; and the
// state of the editor library's binding in this process.

#include <cstdint>
#include <optional>
#include <string>

struct TEditorHandoffState {
    std::uint8_t editorKind = 7;               // cached "Default Text Editor"; 7: not read yet
    std::optional<std::string> defaultEditorPath;    // cached "DfltEditorPath", once found valid
    std::optional<std::string> alternateEditorName;  // cached "Alternate Editor"
    std::uint8_t boundKind = 7;  // the kind the library was bound for; 7: neither bound nor loaded
    bool editorLibLoaded = false;  // the library is loaded and not yet released
};
extern TEditorHandoffState editorHandoff;

// The chosen kind. `keyIsOpen`: the caller holds the settings key "Sifton" open. Returns 1 (the
// built-in editor, as for a missing value) when the key cannot be opened.
int ReadEditorKind(bool keyIsOpen);
// The chosen editor's executable, read and checked at the first call (telling the user what is
// wrong with it), or null.
const char* DefaultEditorPath();
// The Other editor's name, or null when none is stored.
const char* AlternateEditorName(bool keyIsOpen);
// Replace the cached copies, unless they are the same text without regard to case.
void SetDefaultEditorPath(const char* text);
void SetAlternateEditorName(const char* text);
// The executable registered for the COM class `progId` in HKEY_CLASSES_ROOT (its
// CLSID\{id}\LocalServer32). With a null `out` only tells whether the class is registered.
bool FindComServerPath(const char* progId, std::string* out);
