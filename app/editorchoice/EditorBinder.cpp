/*
 * Connects the program to its editor library on demand. The EditorImport functions go through
 * Bind, which finds, loads and resolves the library once and keeps the result in `library`; later
 * calls use the stored pointers directly. UnloadEditorLibrary empties that state, so the next
 * imported call searches and loads afresh. The folder functions serve this search and other
 * callers alike. The shared state has no lock.
 */
#include "editorchoice/EditorBinder.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

#include "editorchoice/EditorKinds.h"
#include "common/ErrorReport.h"
#include "help/Htmlhlp.h"
#include "platform/registry/RegistryLocation.h"

namespace {

// Either wholly empty or completely filled: a non-null handle means that all five functions are
// resolved.
struct TEditorLibrary {
    void* handle = nullptr;
    TEd_Init init = nullptr;
    TEd_FindString findString = nullptr;
    TEd_UnInit unInit = nullptr;
    TEd_GetDfltEditor getDfltEditor = nullptr;
    TEd_CanClose canClose = nullptr;
};
TEditorLibrary library;
// Empty means that the real program folder is used.
std::string programFolderOverride;

bool IsFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The function type is deduced from the field passed in, so each field's declaration must match
// what the library exports under that name.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, const std::string& path)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function)
        return true;
    ReportError("The editor library \"%s\" does not have the function %s that every editor library must have. It "
                "is not used",
                path.c_str(), name);
    return false;
}

// Loads the library and resolves its five functions; false after telling the user.
bool Bind()
{
    if (library.handle)
        return true;
    // A failure is not remembered: the next imported call searches again and reports again.
    std::string path = FindEditorLibrary(kActiveEditorLibrary);
    if (path.empty()) {
        ReportError("Cannot find the editor library %s", kActiveEditorLibrary);
        return false;
    }
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a later call;
    // RTLD_LOCAL keeps the library's symbols from serving libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its text when read, so it is called once and the result kept.
        const char* why = dlerror();
        ReportError("Cannot load the editor library \"%s\" ***Problem: %s", path.c_str(), why ? why : "");
        return false;
    }
    // Filled in a local copy first, so a library that lacks a function never reaches `library`.
    TEditorLibrary bound;
    bound.handle = handle;
    if (!Resolve(handle, "Ed_Init", bound.init, path) || !Resolve(handle, "Ed_FindString", bound.findString, path) ||
        !Resolve(handle, "Ed_UnInit", bound.unInit, path) ||
        !Resolve(handle, "Ed_GetDfltEditor", bound.getDfltEditor, path) ||
        !Resolve(handle, "Ed_CanClose", bound.canClose, path)) {
        dlclose(handle);
        return false;
    }
    library = bound;
    return true;
}

}  // namespace

std::vector<std::string> EditorLibraryFolders()
{
    std::vector<std::string> folders;
    std::string perUser = PerUserEditorFolder();
    struct stat status;
    if (!perUser.empty() && stat(perUser.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        folders.push_back(perUser);
    std::vector<std::string> system = HelpSearchFolders();
    // The override replaces the first folder only if that is the program's folder; the order of
    // the rest stays as it was.
    if (!programFolderOverride.empty() && !system.empty() && system.front() == ProgramFolder())
        system.front() = programFolderOverride;
    folders.insert(folders.end(), system.begin(), system.end());
    return folders;
}

std::vector<std::string> OwnEditorFolders()
{
    std::vector<std::string> folders;
    // Unlike the search path, this lists the per-user folder even when it does not exist yet.
    if (std::string perUser = PerUserEditorFolder(); !perUser.empty())
        folders.push_back(perUser);
    folders.push_back(programFolderOverride.empty() ? ProgramFolder() : programFolderOverride);
    return folders;
}

void SetEditorProgramFolder(const std::string& folder)
{
    programFolderOverride = folder;
}

std::string FindEditorLibrary(const char* name)
{
    for (const std::string& folder : EditorLibraryFolders()) {
        std::string path = folder + "/" + name;
        if (IsFile(path))
            return path;
    }
    return std::string();
}

bool EditorLibraryHeld()
{
    return library.handle != nullptr;
}

// Does not call Ed_UnInit. A caller that wants it must call it before unloading, because
// afterwards it would load the library again.
bool UnloadEditorLibrary(std::string* why)
{
    if (!library.handle)
        return true;
    // On failure the binding stays in place and the library remains usable.
    if (dlclose(library.handle) != 0) {
        const char* text = dlerror();
        if (why)
            *why = text ? text : "";
        return false;
    }
    // Clears the function pointers together with the handle, so that none is left pointing into
    // the unloaded library.
    library = TEditorLibrary();
    return true;
}

namespace EditorImport {

bool Ed_Init(void* hostApplication, THelpTopicFunction helpCallback)
{
    return Bind() && library.init(hostApplication, helpCallback);
}

void Ed_FindString(const char* path, const char* text, std::int32_t line, std::uint32_t options, std::uint16_t format,
                   std::int32_t column, std::int32_t length)
{
    if (Bind())
        library.findString(path, text, line, options, format, column, length);
}

void Ed_UnInit(bool destroy)
{
    if (Bind())
        library.unInit(destroy);
}

std::uint8_t Ed_GetDfltEditor()
{
    return Bind() ? library.getDfltEditor() : 0;
}

bool Ed_CanClose()
{
    // A library that cannot be bound does not keep the program from closing, so the answer is then
    // true.
    return !Bind() || library.canClose();
}

}  // namespace EditorImport
