#include "InstallChecks.h"

#include <cstdint>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "InstallLog.h"
#include "InstallNames.h"
#include "RestoreAdvice.h"
#include "platform/FullPath.h"
#include "platform/PackageOwner.h"
#include "platform/RuntimePlaces.h"

namespace {

constexpr int kBuiltIn = 1;
constexpr int kLastLibraryKind = 5;

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool IsLink(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The editor kind the library at `path` serves, asked as the program asks it; 0 when it
// cannot be loaded or does not say.
int KindServedBy(const std::string& path)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 0;
    using KindQuery = std::uint8_t (*)();
    const auto query = reinterpret_cast<KindQuery>(dlsym(library, "Ed_GetDfltEditor"));
    const int kind = query ? query() : 0;
    dlclose(library);
    return kind;
}

}  // namespace

void PutBackBuiltInEditorLibrary()
{
    // The per-user folder holds only links, this user's record of an earlier choice: without
    // them the program folder's libraries are used as they lie.
    if (const std::string perUser = PerUserEditorFolder(); !perUser.empty()) {
        if (IsLink(perUser + "/" + kActiveEditorLibrary))
            unlink((perUser + "/" + kActiveEditorLibrary).c_str());
        for (const char* name : kEditorLibraries)
            if (*name && IsLink(perUser + "/" + name))
                unlink((perUser + "/" + name).c_str());
    }

    // The built-in editor's library under its own name means another editor's library carries
    // the active name.
    const std::string builtIn = kEditorLibraries[kBuiltIn];
    if (!Exists(builtIn) || !Exists(kActiveEditorLibrary))
        return;
    std::string here;
    if (!CurrentDirectory(here) || access(".", W_OK) != 0 || !OwningPackage(here).empty())
        return;
    const std::string active = std::string("./") + kActiveEditorLibrary;
    const int kind = KindServedBy(active);
    if (kind == kBuiltIn)
        return;
    if (kind < kBuiltIn || kind > kLastLibraryKind || Exists(kEditorLibraries[kind])) {
        LogError("The editor library \"%s\" in \"%s\" is not the built-in editor's, and the built-in editor's library "
                 "\"%s\" cannot take its name. %s",
                 kActiveEditorLibrary, here.c_str(), builtIn.c_str(), RestoreAdvice(here).c_str());
        return;
    }
    const char* own = kEditorLibraries[kind];
    if (rename(kActiveEditorLibrary, own) != 0) {
        LogSysError("Cannot rename current editor DLL (%s) to its original name (%s)", kActiveEditorLibrary, own);
        return;
    }
    if (rename(builtIn.c_str(), kActiveEditorLibrary) != 0) {
        LogSysError("Cannot rename the DLL for the editor you selected (%s) to its new name (%s). %s will revert to the "
                    "original editor",
                    builtIn.c_str(), kActiveEditorLibrary, kProduct);
        rename(own, kActiveEditorLibrary);
    }
}
