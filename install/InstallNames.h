#pragma once
// The names the installation checker works with: the product and its maker, the files it
// looks for, renames and deletes in the current folder, and its log.

inline constexpr const char* kProduct = "Sifton";
inline constexpr const char* kCompany = "Marrowby Pty Ltd";
inline constexpr const char* kLogFileName = "SiftonInstallErrors.log";

// The help run-time, in the order in which it is checked.
inline constexpr const char* kHtmlHelpFiles[] = {"HH.EXE", "HHCTRL.OCX", "ITIRCL.DLL", "ITSS.DLL"};
// The help run-time's installer for older systems.
inline constexpr const char* kHelpInstaller = "HHUPD.EXE";

// The shell-helper library, and the name under which the installation ships it.
inline constexpr const char* kShellLibrary = "shlwapi.dll";
inline constexpr const char* kShippedShellLibrary = "shlwapi_.dll";

// Leftovers of an earlier installation besides the log.
inline constexpr const char* kLeftovers[] = {"shfolder.dll", "SFUninst.exe"};

// The editor libraries: the active one, and each library kind's own name (kinds 1 to 5).
inline constexpr const char* kActiveEditorLibrary = "SFEditor.dll";
inline constexpr const char* kEditorLibraries[] = {"", "BltinEd.dll", "SFLemmy.dll", "SFVim.dll", "SFWinEdt.dll",
                                                   "SFTxtPad.dll"};
