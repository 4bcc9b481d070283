/*
 * Works out folders and names from environment variables, with fixed fallbacks.
 * AbsoluteFromEnvironment filters the folder variables, treating an unset, empty or relative value
 * alike as not given; HOME is read directly. Only strings are built: no folder is created or
 * checked. The environment is read at each call, so two programs arrive at the same place only
 * when their variables agree.
 */
#include "RuntimePlaces.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string AbsoluteFromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/')
        return {};
    std::string folder = value;
    // "/run/user/1000/" becomes "/run/user/1000", while the root "/" keeps its only character.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// $`variable` when absolute, else `fallback` below $HOME; "" when neither is known.
std::string UserFolder(const char* variable, const char* fallback)
{
    std::string base = AbsoluteFromEnvironment(variable);
    if (base.empty())
        if (const char* home = std::getenv("HOME"))
            base = std::string(home) + fallback;
    return base;
}

}  // namespace

std::string PerUserEditorFolder()
{
    const std::string base = UserFolder("XDG_DATA_HOME", "/.local/share");
    return base.empty() ? std::string() : base + "/Marrowby/Sifton/editors";
}

std::string UserStateFolder()
{
    const std::string base = UserFolder("XDG_STATE_HOME", "/.local/state");
    return base.empty() ? std::string() : base + "/Marrowby/Sifton";
}

std::string TemporaryFolder()
{
    std::string folder = AbsoluteFromEnvironment("TMPDIR");
    return folder.empty() ? "/tmp" : folder;
}

bool RuntimeFolderIsPrivate()
{
    return !AbsoluteFromEnvironment("XDG_RUNTIME_DIR").empty();
}

std::string RuntimeFolder()
{
    std::string folder = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
    return folder.empty() ? TemporaryFolder() : folder;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // The record is the C library's own and a later lookup may overwrite it; returning copies the
    // folder into a string.
    if (const passwd* entry = getpwuid(getuid()))
        return entry->pw_dir;
    return "/";
}

std::string StateFolder()
{
    // Falls back through HomeFolder, so unlike UserStateFolder it still gives a path when $HOME is
    // unset.
    std::string folder = AbsoluteFromEnvironment("XDG_STATE_HOME");
    return folder.empty() ? HomeFolder() + "/.local/state" : folder;
}

std::string CommandSocketPath()
{
    // The user id keeps the names of different users apart when the runtime folder falls back to
    // the shared temporary one.
    return RuntimeFolder() + "/Sifton-" + std::to_string(getuid());
}

std::string CommandMessageLine(long number)
{
    return "273 80011 " + std::to_string(number) + "\n";
}
