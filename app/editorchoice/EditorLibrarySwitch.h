#pragma once
// Switching the editor library: the file that carries the active name gets back the name of
// the editor it serves, and the chosen editor's library gets the active name.
//
// Each file is renamed in its own folder. Where that folder may not be written, or belongs to
// an installed package (whoever runs the program), the per-user editor folder (EditorBinder.h), which the binder searches first,
// gets a link of the new name to the file instead: the choice then holds for this user alone
// and the installed files are left as they are.

#include <string>

// Renames so that the library of `chosenKind` is the active one, releasing a loaded library
// first (`unloaded` tells whether that happened). False after telling the user why not.
bool SwitchEditorLibraries(int initialKind, int chosenKind, bool* unloaded);

// A file named `target` is in the way of `existing`: when `existing` is not newer, it is moved
// aside to kStaleEditorLibrary in its own folder; otherwise `target` is replaced by it.
bool ResolveLibraryName(const std::string& existing, const std::string& target);
