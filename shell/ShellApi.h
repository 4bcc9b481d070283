#pragma once
// The shell library "shlwapi.dll", which the program links and finds beside itself: the
// shell's default action on a web address or a file, with the arguments and results of the
// Windows call.
//
//   if (ShellExecuteA(window, "open", "https://www.marrowby.example/", nullptr, nullptr,
//                     SW_SHOWNORMAL) <= 32)
//       ... tell the user ...
//
// An address with a scheme ("https:", "mailto:", "file:"...) is opened as it is; anything else
// is a file, taken relative to `directory` (or the current folder) unless it is absolute, and
// opened with the desktop's default application for its type. The call needs the process's
// QGuiApplication.

#include <cstdint>

extern "C" {

// Results of 32 or less are failures, with errno telling why.
enum : std::intptr_t {
    SE_ERR_FNF = 2,        // the file does not exist
    SE_ERR_ACCESSDENIED = 5,
    SE_ERR_NOASSOC = 31,   // nothing on the desktop opens it, or no application object
    SE_SUCCESS = 42,       // any result above 32 means success; this one is ours
};

// `operation`: null or "open" (the default action); any other verb gives SE_ERR_NOASSOC.
// `parameters` and `showCmd` are accepted and not used: documents take no arguments, and the
// desktop decides how the application's window shows.
std::intptr_t ShellExecuteA(void* window, const char* operation, const char* file, const char* parameters,
                            const char* directory, int showCmd);

}  // extern "C"
