#pragma once
// The program's binding of the editor library "SFEditor.dll": found along the editor library
// search path, loaded with dlopen at the first call of any of its five functions, each
// function resolved by name. A library that lacks one of them is refused (the user is told)
// and never called. After UnloadEditorLibrary nothing calls into the library that was loaded.
//
// The search path: the per-user editor library folder (when it exists), the program's folder,
// the current folder, then each folder of PATH.

#include <cstdint>
#include <string>
#include <vector>

#include "EditorContract.h"
#include "platform/RuntimePlaces.h"

// The folders searched for editor libraries, in order.
std::vector<std::string> EditorLibraryFolders();
// The program's own folders among them: the per-user editor folder and the program's folder,
// where a library moved aside is left.
std::vector<std::string> OwnEditorFolders();
// Stands in for the program's folder in the search (tests); an empty text restores it.
void SetEditorProgramFolder(const std::string& folder);
// The path of the first file `name` along the search path (a relative name keeps its folder
// as searched), or "" when there is none.
std::string FindEditorLibrary(const char* name);

// True while the process holds the library.
bool EditorLibraryHeld();
// Lets go of the library. False (errno or the loader's text told by `why`) when it could not.
bool UnloadEditorLibrary(std::string* why);

// The imported functions. Each loads the library first when it is not loaded; when it cannot
// be loaded or lacks a function, the user has been told and they return false / 0 / nothing.
namespace EditorImport {
bool Ed_Init(void* hostApplication, THelpTopicFunction helpCallback);
void Ed_FindString(const char* path, const char* text, std::int32_t line, std::uint32_t options,
                   std::uint16_t format, std::int32_t column, std::int32_t length);
void Ed_UnInit(bool destroy);
std::uint8_t Ed_GetDfltEditor();
bool Ed_CanClose();
}  // namespace EditorImport
