#pragma once
// The program's help: the help viewer control (HHCTRL.OCX, found through its registration in
// the system hive) and the help file "Sifton.chm", located once at start-up; every window's
// Help button or Help action then asks for its topic by title and topic file:
//
//   InitHelp();                                   // once, before the main window is made
//   ShowHelpTopic(this, "Main window", "The_main_window.htm");
//   ShowHelpTopic(this, "The built-in editor window", "BltinEd\\The_built-in_editor_window.htm");
//   CloseHelp();                                  // once, after the application has run
//
// Every failure is told to the user in a message box. A failed start-up turns help off for the
// run: later requests only say that the help file has not been loaded.

#include <cstdint>
#include <string>
#include <vector>

// The shape of ShowHelpTopic, for the editor library that is handed it as its help callback.
using ShowHelpTopicProc = std::intptr_t (*)(void* owner, const char* title, const char* topicFile);

// Finds the control and the help file ("Sifton.chm" in the current folder gives the bare name,
// else the full path found along HelpSearchFolders()). Returns whether help is available.
bool InitHelp();
// InitHelp, looking for the help file in `folders` instead of the system's search path.
bool InitHelpSearching(const std::vector<std::string>& folders);

// Opens "HELPFILE::/HTML_Files\TOPIC" (or the help file alone when `topicFile` is null) in the
// help window, owned by `owner` (a QWidget, or null). Loads the control at the first request.
// Returns the help window's handle, or 0 after telling the user why.
std::intptr_t ShowHelpTopic(void* owner, const char* title, const char* topicFile);

// Closes the help window, unloads the control and forgets the paths; help is off afterwards.
void CloseHelp();

// The system's search path for files the program ships: the program's own folder, the current
// folder, then each folder of PATH.
std::vector<std::string> HelpSearchFolders();
// The registered path of the help viewer control, or an empty string.
std::string FindHelpControl();
