#pragma once
// The editors a listed line can be opened in, with the names used in messages and the file
// names of their libraries while they are not the active one. The active editor library,
// whichever editor it serves, is named kActiveEditorLibrary.

#include <cstdint>
#include <string>

#include "EditorContract.h"

// The value of editorKind and boundKind while nothing has been read or bound.
inline constexpr std::uint8_t kKindUnknown = 7;

inline constexpr const char* kActiveEditorLibrary = "SFEditor.dll";
inline constexpr const char* kStaleEditorLibrary = "TempEditor.DLL";

// True for the kinds that open lines through an editor library (built-in to TextPad).
bool IsLibraryKind(int kind);
// The editor's name: "<No editor>", "Built-in editor", "Lemmy", "VIM", "WinEdit", "TextPad";
// for Other the alternate editor's name (or "<No editor>" when there is none).
std::string EditorNameOf(int kind);
// "BltinEd.dll", "SFLemmy.dll", "SFVim.dll", "SFWinEdt.dll", "SFTxtPad.dll"; "" for the rest.
const char* LibraryFileOf(int kind);
