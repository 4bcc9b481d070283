#pragma once
// The entry points of the help viewer library HHCTRL.OCX, with the argument shapes of the
// Windows HTML Help API. A host loads the library with dlopen, resolves "HtmlHelpA" (and
// "HtmlHelpW") and calls it, for example:
//
//   HtmlHelpA(owner, "/opt/sifton/bin/Sifton.chm::/HTML_Files\\The_main_window.htm",
//             HH_DISPLAY_TOPIC, 0);
//
// A window handle is the address of a QWidget (the caller's window, or the help window the
// call returns). The library shares the host's QApplication; it shows nothing (and returns 0)
// in a process without one. Before a host unloads the library it closes the help window with
// HH_CLOSE_ALL; the library stays mapped after dlclose, so forgetting that is harmless.
//
// Addresses: "FILE.chm" alone opens the file's default topic; "FILE.chm::/PATH" (either slash,
// optionally "#anchor") opens the topic PATH inside the file. The prefixes "mk:@MSITStore:"
// and "ms-its:" are accepted too.
//
// Results: the help window's handle (non-zero) when the window shows the request; 0 when
// nothing could be shown, with errno telling why (ENOENT: no such help file, EACCES: not
// readable, EINVAL: no usable address or command, ENODEV: no QApplication in this process).
// A help file that cannot be read as one, and a topic that is not in the file, still open the
// window and show a page that says so.

#include <cstdint>

extern "C" {

// Commands (the uCommand argument).
enum {
    HH_DISPLAY_TOPIC = 0x0000,   // show the topic of the address; data unused
    HH_DISPLAY_TOC = 0x0001,     // as HH_DISPLAY_TOPIC, with the contents tab in front
    HH_DISPLAY_INDEX = 0x0002,   // as HH_DISPLAY_TOPIC, with the index tab in front
    HH_DISPLAY_SEARCH = 0x0003,  // as HH_DISPLAY_TOPIC, with the search tab in front
    HH_CLOSE_ALL = 0x0012        // close the help window; address and data unused; returns 0
};

// The types of the two entry points, for dlsym.
typedef void* (*HtmlHelpAFunc)(void* caller, const char* file, unsigned int command,
                               std::uintptr_t data);
// The wide form takes UTF-16 text, as on Windows.
typedef void* (*HtmlHelpWFunc)(void* caller, const char16_t* file, unsigned int command,
                               std::uintptr_t data);

#define HTMLHELP_API __attribute__((visibility("default")))

HTMLHELP_API void* HtmlHelpA(void* caller, const char* file, unsigned int command, std::uintptr_t data);
HTMLHELP_API void* HtmlHelpW(void* caller, const char16_t* file, unsigned int command,
                             std::uintptr_t data);

}  // extern "C"
