#pragma once
// The checks of the installation checker, in the order it runs them. Each logs its own
// problems (InstallLog.h) and lets the run go on. `folders` is the search path the files are
// looked for along (SystemSearchFolders() in the program).

#include <string>
#include <vector>

// The system's version as a code: 0 Windows 95, 1 Windows 98, 2 Windows ME, 3 Windows NT,
// 4 Windows 2000, 5 Windows XP, 6 any other system or a failed version query.
int WindowsVersion();

// True when the four help run-time files are all on the search path, or when the help
// run-time's installer was started (on a system older than code 4).
bool CheckHtmlHelp(int versionCode, const std::vector<std::string>& folders);

// Puts the program's "Default Text Editor" back to the built-in editor when the program's
// settings key exists. True when the setting now names the built-in editor.
bool SeedDefaultEditor();

// Makes the editor libraries agree with a setting that names the built-in editor: this user's
// links in the per-user editor folder are dropped, and in the current folder (when it may be
// written and belongs to no installed package) a library of another editor that carries the
// active name gets its own name back and the built-in editor's library the active name.
void PutBackBuiltInEditorLibrary();

// Makes sure the shell-helper library is there: the shipped copy is moved to its real name,
// or deleted when the library is already found.
bool CheckShlwapi(const std::vector<std::string>& folders);

// The whole run: leftovers deleted, the checks, the log finished (naming `ownPath`). A log
// that cannot be created is shown in a message box and ends the run.
void RunInstallChecker(const std::vector<std::string>& folders, const std::string& ownPath);
