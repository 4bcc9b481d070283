#include "settings/RegAcces.h"

#include <cstring>
#include <new>

#include "settings/RegAccesReport.h"
#include "platform/MessagePresenter.h"

RegAccesState regState;

namespace {

// The roots in the order of SetCurrentHKEY's index.
const HKEY kRoots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CLASSES_ROOT};
constexpr int kRootIndexCount = static_cast<int>(sizeof kRoots / sizeof kRoots[0]);

void ReleasePath()
{
    regState.path.clear();
    regState.path.shrink_to_fit();
    regState.relative = 0;
}

}  // namespace

const char* RegistryRoot() { return "Software\\Marrowby\\"; }

int RootKeyIndex(HKEY root)
{
    for (int index = 0; index < kRootIndexCount; ++index)
        if (kRoots[index] == root)
            return index;
    return -1;
}

void SetCurrentHKEY(int index)
{
    if (index >= 0 && index < kRootIndexCount) {
        regState.root = kRoots[index];
        return;
    }
    regState.root = nullptr;
    RegErrorBox("SetCurrentHKEY", "Invalid new HKEY value (%s) passed to %s(). Aborting", std::to_string(index).c_str(),
                "SetCurrentHKEY");
}

bool CreateNewKeyPath(const char* first, const char* second)
{
    ReleasePath();
    try {
        std::string path = first ? first : "";
        std::size_t relative = second ? path.size() : 0;
        if (second)
            path += second;
        regState.path = std::move(path);
        regState.relative = relative;
        return true;
    } catch (const std::bad_alloc&) {
        PresentMessage("Out of dynamic memory - aborting!", "CreateNewKeyPath() in RegAcces", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
}

long SetCurrentSubKey(const char* subKey, bool readOnly, bool fullPath, bool closeFirst, std::uint32_t access)
{
    const char* function = "_SetCurrentSubKey";
    if (closeFirst) {
        if (long code = CloseCurrentKey(true))
            return code;
    }
    regState.noSuchKey = false;
    if (!subKey)
        subKey = "";
    if (!regState.root) {
        RegErrorBox(function, "Tried to %s subkey \"%s\" when no root key was open. Aborting", "open", subKey);
        return ERROR_INVALID_HANDLE;
    }
    if (regState.subKey) {
        RegErrorBox(function, "Found already-open key (\"%s\") while trying to open subkey \"%s\". Aborting",
                    regState.RelativePath(), subKey);
        return 4;
    }
    if (!(fullPath ? CreateNewKeyPath(subKey, nullptr) : CreateNewKeyPath(RegistryRoot(), subKey)))
        return ERROR_NOT_ENOUGH_MEMORY;

    HKEY key = nullptr;
    long code;
    if (readOnly) {
        code = RegOpenKeyEx(regState.root, regState.path.c_str(), 0, KEY_READ, &key);
    } else {
        std::uint32_t disposition = 0;
        char noClass[] = "";
        code = RegCreateKeyEx(regState.root, regState.path.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE, access,
                              nullptr, &key, &disposition);
    }
    if (code == ERROR_SUCCESS) {
        regState.subKey = key;
        return code;
    }
    if (readOnly && code == ERROR_FILE_NOT_FOUND) {
        regState.noSuchKey = true;
        return code;
    }
    if (readOnly && code == ERROR_INVALID_PARAMETER) {
        RegErrorBox(function, "An invalid path (%s) was passed to API function %s()%s", regState.path.c_str(),
                    "RegOpenKeyEx",
                    regState.path.find("\\\\") != std::string::npos ? ". Contains a double backslash" : "");
    } else if (code == ERROR_ACCESS_DENIED) {
        RegErrorBox(function,
                    "You tried to open a Windows Registry key on %s in %s mode. You do not have access permission. "
                    "You may need administrator rights",
                    "this machine", readOnly ? "read-only" : "read-write");
    } else if (code != ERROR_NOT_ENOUGH_MEMORY) {
        RegErrorBox(function, "Error code %ld returned by API call %s() while trying to access %s%s \"%s%s\"", code,
                    readOnly ? "RegOpenKeyEx" : "RegCreateKeyEx", "", "key", "", regState.path.c_str());
    }
    ReleasePath();
    return code;
}

long CloseCurrentKey(bool quiet)
{
    if (regState.subKey) {
        long code = RegCloseKey(regState.subKey);
        if (code != ERROR_SUCCESS) {
            std::string what = "key \"" + std::string(regState.RelativePath()) + "\"";
            RegErrorBox("_CloseCurrentKey", "Error code %ld returned by API call RegCloseKey() while closing %s", code,
                        what.c_str());
            return code;
        }
        regState.subKey = nullptr;
    } else if (regState.noSuchKey) {
        regState.noSuchKey = false;
    } else {
        if (quiet)
            return ERROR_SUCCESS;
        RegErrorBox("_CloseCurrentKey", "Tried to close an unopened or already-closed sub-key");
        return ERROR_INVALID_HANDLE;
    }
    ReleasePath();
    return ERROR_SUCCESS;
}

int CheckAllRegKeysClosed()
{
    if (!regState.root || !regState.subKey)
        return -1;
    RegErrorBox("CheckAllRegKeysClosed", "There is a still-open sub-key (\"%s\")", regState.path.c_str());
    CloseCurrentKey(false);
    return 0;
}
