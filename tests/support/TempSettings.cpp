/*
 * Switches the process to a registry of its own for one test and back again. The constructor
 * redirects XDG_CONFIG_HOME, then selects the registry files and resets the access layer's state;
 * the destructor undoes this while the temporary folder still exists, as members go after its
 * body. Store() and Stored() call the registry functions directly, so a test can prepare or check
 * values without the access layer.
 */
#include "TempSettings.h"

#include <cstdlib>
#include <vector>

#include "settings/RegAcces.h"
#include "platform/registry/Registry.h"

namespace {

std::string FullKey(const char* key)
{
    return std::string("Software\\Marrowby\\") + key;
}

}  // namespace

TempSettings::TempSettings(const std::string& systemHive)
{
    // Copied because setenv() may invalidate the pointer. An unset variable leaves the optional
    // empty, which the destructor tells apart from a variable set to "".
    if (const char* saved = std::getenv("XDG_CONFIG_HOME"))
        savedConfigHome = saved;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    std::string systemFile;
    if (!systemHive.empty())
        systemFile = dir.Write("system.reg", systemHive);
    UseRegistryFiles("", systemFile);
    CurrentRegState() = RegAccesState();
}

TempSettings::~TempSettings()
{
    CurrentRegState() = RegAccesState();
    if (savedConfigHome)
        setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    UseRegistryFiles("", "");
}

std::string TempSettings::UserFile() const
{
    return dir / "Marrowby/user.reg";
}

void TempSettings::Store(const char* key, const char* name, std::uint32_t type, const std::string& data) const
{
    HKEY handle;
    char noClass[] = "";
    if (RegCreateKeyEx(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, noClass, 0, KEY_ALL_ACCESS, nullptr, &handle,
                       nullptr) != ERROR_SUCCESS)
        return;
    // The size is that of `data` without a terminator; a caller who wants a closing NUL stored
    // must put it in the string.
    RegSetValueEx(handle, name, 0, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                  static_cast<std::uint32_t>(data.size()));
    RegCloseKey(handle);
}

std::optional<std::pair<std::uint32_t, std::string>> TempSettings::Stored(const char* key, const char* name) const
{
    HKEY handle;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    std::uint32_t type = REG_NONE;
    std::uint32_t size = 0;
    std::optional<std::pair<std::uint32_t, std::string>> result;
    // The first query passes no buffer and asks just for the size, the second fetches the bytes.
    if (RegQueryValueEx(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        // One byte extra keeps the pointer non-null for an empty value, as a null one asks for the
        // size. A value of 4 bytes gets a buffer of 5, but `size` stays 4 and so does the result.
        std::vector<std::uint8_t> data(size + 1);
        if (RegQueryValueEx(handle, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS)
            result.emplace(type, std::string(reinterpret_cast<const char*>(data.data()), size));
    }
    RegCloseKey(handle);
    return result;
}
