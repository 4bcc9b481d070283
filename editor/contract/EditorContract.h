#pragma once
// The editor library contract: the five entry points that every editor library answers, by
// name, with C linkage. Texts are 8-bit and zero-terminated, borrowed for the call. All calls
// come from the host's user-interface thread.

#include <cstdint>

// The host's help function: shows `topicFile` of the help file with `title`, owned by the
// window `owner`; returns the help window's id, or 0 after telling the user why not.
using THelpTopicFunction = std::intptr_t (*)(void* owner, const char* title, const char* topicFile);

// The editor kinds a library may serve (Ed_GetDfltEditor).
enum EditorKind : std::uint8_t { NoEditor = 0, BuiltIn = 1, Lemmy = 2, Vim = 3, WinEdit = 4, TextPad = 5, Other = 6 };

extern "C" {
// Creates the editor window (once) owned by the host's main window; `hostApplication` is the
// host's QApplication. Returns true when the editor is ready.
bool Ed_Init(void* hostApplication, THelpTopicFunction helpCallback);
// Shows the window with `path` open at `line` (from 1) and the match selected: `options` are
// the search's option bits (0x1 ignore case, 0x2 whole word, 0x10 regular expression),
// `format` the file's format word (0 = examine the file), `column` and `length` the match's
// byte offset in the line and its length in bytes. An empty path starts a new document.
void Ed_FindString(const char* path, const char* text, std::int32_t line, std::uint32_t options,
                   std::uint16_t format, std::int32_t column, std::int32_t length);
// With `destroy` true, destroys the window (writing the settings).
void Ed_UnInit(bool destroy);
// The editor kind the library serves.
std::uint8_t Ed_GetDfltEditor();
// Whether the host may close: asks about unsaved changes when there are any.
bool Ed_CanClose();
}

using TEd_Init = bool (*)(void*, THelpTopicFunction);
using TEd_FindString = void (*)(const char*, const char*, std::int32_t, std::uint32_t, std::uint16_t, std::int32_t,
                                std::int32_t);
using TEd_UnInit = void (*)(bool);
using TEd_GetDfltEditor = std::uint8_t (*)();
using TEd_CanClose = bool (*)();

// The file name the host loads the built-in editor library by.
inline constexpr const char* kEditorLibraryName = "SFEditor.dll";
