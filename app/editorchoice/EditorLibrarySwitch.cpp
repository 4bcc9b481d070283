/*
 * Changes which editor library carries the active file name, by renaming files or, where that is
 * refused, through links in the per-user folder. SwitchEditorLibraries looks for both files first,
 * so a missing library stops it before anything has changed. It then releases a loaded library,
 * gives the active file its own name back, and last gives the chosen file the active name.
 * MoveLibrary does both moves and signals a name collision as EEXIST in errno; for the first move,
 * ResolveLibraryName then settles which of the two files stays.
 */
#include "editorchoice/EditorLibrarySwitch.h"

#include <climits>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "editorchoice/EditorBinder.h"
#include "editorchoice/EditorKinds.h"
#include "editorchoice/EditorOpening.h"
#include "editorchoice/EditorSettings.h"
#include "common/ErrorReport.h"
#include "platform/PackageOwner.h"

namespace {

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Uses lstat, so a link whose file is gone still counts as taking the name; stat would report the
// name as free.
bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// rename() that, like the system the library names come from, never replaces a file.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// Creates each level in turn and accepts one that exists: "/a/b/c" gives "/a", "/a/b" and, when no
// slash is left, the whole path. The search starts at 1 to pass over the root slash.
bool MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// Gives the library `from` the file name `name`: renamed in its own folder, or, where that
// folder may not be written or belongs to an installed package (whoever runs the program), as
// a link `name` in the per-user folder. `to` gets the new path.
bool MoveLibrary(const std::string& from, const char* name, std::string& to)
{
    const std::string folder = FolderOf(from);
    to = folder + "/" + name;
    if (access(folder.c_str(), W_OK) == 0 && OwningPackage(folder).empty()) {
        if (RenameNoReplace(from, to))
            return true;
        // Only a refusal to write leads on to the per-user link. A collision leaves here with
        // errno still EEXIST and `to` naming the file in the way, and SwitchEditorLibraries needs
        // both.
        if (errno != EACCES && errno != EPERM && errno != EROFS)
            return false;
    }
    const std::string perUser = PerUserEditorFolder();
    char real[PATH_MAX];
    // realpath makes the link point at the library itself and not at another link, which may later
    // be renamed or removed.
    if (perUser.empty() || !realpath(from.c_str(), real) || !MakeFolders(perUser))
        return false;
    to = perUser + "/" + name;
    // A link left there is only this user's record of an earlier choice: the file it names stays.
    struct stat status;
    if (lstat(to.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        unlink(to.c_str());
    // An ordinary file of that name is not removed above, so symlink fails with EEXIST and the
    // caller sees a collision.
    return symlink(real, to.c_str()) == 0;
}

// Follows links, so the age of the library counts and not that of the link. When stat fails, the
// zero time makes the file count as very old.
struct timespec ModificationTime(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return {0, 0};
    return status.st_mtim;
}

// Strictly newer: 10 s 5 ns beats 10 s 3 ns, while equal times give false, and ResolveLibraryName
// then keeps `target`.
bool Newer(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

void ReportCannotFind(int kind, const char* library)
{
    const std::string name = EditorNameOf(kind);
    ReportSysError("Cannot find the %s DLL (%s) on the path. You need this DLL to activate %s from %s. It may be "
                   "ordered from %s. If you already have it, please move it into the same directory as %s, and try "
                   "again.",
                   name.c_str(), library, name.c_str(), "Sifton", "Marrowby Pty Ltd", "Sifton");
}

}  // namespace

bool ResolveLibraryName(const std::string& existing, const std::string& target)
{
    if (existing.empty() || target.empty())
        return false;
    if (!Newer(ModificationTime(existing), ModificationTime(target))) {
        // Moved aside in its own folder, where the program deletes it at its next start.
        const std::string aside = FolderOf(existing) + "/" + kStaleEditorLibrary;
        if (!RenameNoReplace(existing, aside)) {
            ReportSysError("Could not rename \"%s\" to \"%s\"", existing.c_str(), aside.c_str());
            return false;
        }
        return true;
    }
    if (unlink(target.c_str()) != 0) {
        ReportSysError("Could not delete the old DLL (%s)", target.c_str());
        return false;
    }
    if (rename(existing.c_str(), target.c_str()) != 0) {
        ReportSysError("Could not rename \"%s\" to \"%s\"", existing.c_str(), target.c_str());
        return false;
    }
    return true;
}

bool SwitchEditorLibraries(int initialKind, int chosenKind, bool* unloaded)
{
    *unloaded = false;
    std::string oldName = LibraryFileOf(initialKind);
    const std::string newName = LibraryFileOf(chosenKind);
    // Kinds without a library have an empty name, so a change between NoEditor and Other ends here
    // too, with no file touched.
    if (strcasecmp(oldName.c_str(), newName.c_str()) == 0)
        return true;
    std::string workPath;
    if (!newName.empty()) {
        workPath = FindEditorLibrary(newName.c_str());
        if (workPath.empty()) {
            errno = ENOENT;
            ReportCannotFind(chosenKind, newName.c_str());
            return false;
        }
    }
    const std::string activePath = FindEditorLibrary(kActiveEditorLibrary);
    int servedKind = kKindUnknown;
    // The initial kind names no library, yet a file carries the active name. The library itself is
    // asked which editor it serves, as that decides the name it gets back.
    if (!activePath.empty() && oldName.empty()) {
        servedKind = EditorImport::Ed_GetDfltEditor();
        // Asking may have loaded the library; the flag makes the release below cover that case.
        if (EditorLibraryHeld())
            editorHandoff.editorLibLoaded = true;
        oldName = LibraryFileOf(servedKind);
        if (oldName.empty())
            return false;  // the library could not be bound (the user has been told) or serves no library kind
    }
    if (editorHandoff.editorLibLoaded) {
        if (!CanCloseEditor())
            return false;
        // The library's windows have to go before the code that runs them is unloaded.
        EditorImport::Ed_UnInit(true);
        std::string why;
        if (!UnloadEditorLibrary(&why)) {
            ReportError("Cannot free the handle of the current editor DLL (%s). Cannot load the %s DLL (%s) till this "
                        "has been done. ***Problem: %s",
                        kActiveEditorLibrary, EditorNameOf(chosenKind).c_str(), newName.c_str(), why.c_str());
            return false;
        }
        editorHandoff.editorLibLoaded = false;
        *unloaded = true;
        // A known boundKind with no library loaded makes BindForKind ask for a restart instead of
        // binding again in this session.
        if (editorHandoff.boundKind == kKindUnknown)
            editorHandoff.boundKind = static_cast<std::uint8_t>(servedKind);
    }
    std::string renamedBack;
    if (!activePath.empty() && !MoveLibrary(activePath, oldName.c_str(), renamedBack)) {
        if (errno == EEXIST) {
            if (!ResolveLibraryName(activePath, renamedBack))
                return false;
        } else {
            ReportSysError("Cannot rename current editor DLL (%s) to its original name (%s)", activePath.c_str(),
                           renamedBack.c_str());
            return false;
        }
    }
    std::string renamedIn;
    if (!newName.empty() && !MoveLibrary(workPath, kActiveEditorLibrary, renamedIn)) {
        ReportSysError("Cannot rename the DLL for the editor you selected (%s) to its new name (%s). %s will revert to "
                       "the original editor",
                       workPath.c_str(), renamedIn.c_str(), "Sifton");
        std::string restored;
        // Tries to hand the active name back to the earlier editor's library. If there was no
        // active library at the start, renamedBack is empty and nothing is restored.
        if (!renamedBack.empty() && Exists(renamedBack))
            MoveLibrary(renamedBack, kActiveEditorLibrary, restored);
        return false;
    }
    return true;
}
