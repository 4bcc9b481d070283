/*
 * Keeps one current registry key per state: SetCurrentHKEY chooses the root, SetCurrentSubKey
 * builds the path and opens or creates the key below that root, and CloseCurrentKey closes it and
 * drops the path. All of them work on the state that CurrentRegState names, either the thread's
 * own or one swapped in for a scope, so threads do not disturb each other. A root must be set
 * before a key is opened, and an open key must be closed before the next one unless `closeFirst`
 * is given.
 */
#include "settings/RegAcces.h"

#include <cstring>
#include <new>

#include "settings/RegAccesReport.h"
#include "platform/MessagePresenter.h"

namespace {

// Each thread's own state, and the state of the thread's innermost live TSettingsKey (null when
// there is none).
thread_local RegAccesState threadState;
// Not owned: whoever swaps a state in must keep it alive until it is swapped out again.
thread_local RegAccesState* scopedState = nullptr;

// The roots in the order of SetCurrentHKEY's index.
const HKEY kRoots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CLASSES_ROOT};
constexpr int kRootIndexCount = static_cast<int>(sizeof kRoots / sizeof kRoots[0]);

void ReleasePath()
{
    RegAccesState& state = CurrentRegState();
    state.path.clear();
    state.path.shrink_to_fit();
    state.relative = 0;
}

}  // namespace

RegAccesState& CurrentRegState() { return scopedState ? *scopedState : threadState; }

// The caller keeps the returned pointer and passes it back to restore the outer state, so scopes
// nest if they end in reverse order.
RegAccesState* SwapCurrentRegState(RegAccesState* state)
{
    RegAccesState* previous = scopedState;
    scopedState = state;
    return previous;
}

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
    RegAccesState& state = CurrentRegState();
    if (index >= 0 && index < kRootIndexCount) {
        state.root = kRoots[index];
        return;
    }
    // Dropping the root makes a later SetCurrentSubKey fail with ERROR_INVALID_HANDLE instead of
    // working under the earlier root.
    state.root = nullptr;
    RegErrorBox("SetCurrentHKEY", "Invalid new HKEY value (%s) passed to %s(). Aborting", std::to_string(index).c_str(),
                "SetCurrentHKEY");
}

// `relative` is where the caller's part of the path begins: the 18 characters of RegistryRoot()
// followed by a subkey give 18, a full path without `second` gives 0. The old path is released
// first, so neither argument may point into it.
bool CreateNewKeyPath(const char* first, const char* second)
{
    RegAccesState& state = CurrentRegState();
    ReleasePath();
    try {
        std::string path = first ? first : "";
        std::size_t relative = second ? path.size() : 0;
        if (second)
            path += second;
        state.path = std::move(path);
        state.relative = relative;
        return true;
    } catch (const std::bad_alloc&) {
        PresentMessage("Out of dynamic memory - aborting!", "CreateNewKeyPath() in RegAcces", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
}

// Returns ERROR_SUCCESS with the key in `state.subKey`, or a nonzero code. `access` counts only
// when the key is opened for writing.
long SetCurrentSubKey(const char* subKey, bool readOnly, bool fullPath, bool closeFirst, std::uint32_t access)
{
    RegAccesState& state = CurrentRegState();
    const char* function = "_SetCurrentSubKey";
    if (closeFirst) {
        // Quiet, since having nothing open is fine here; a key that fails to close stops the new
        // open.
        if (long code = CloseCurrentKey(true))
            return code;
    }
    state.noSuchKey = false;
    if (!subKey)
        subKey = "";
    if (!state.root) {
        RegErrorBox(function, "Tried to %s subkey \"%s\" when no root key was open. Aborting", "open", subKey);
        return ERROR_INVALID_HANDLE;
    }
    if (state.subKey) {
        RegErrorBox(function, "Found already-open key (\"%s\") while trying to open subkey \"%s\". Aborting",
                    state.RelativePath(), subKey);
        return 4;
    }
    if (!(fullPath ? CreateNewKeyPath(subKey, nullptr) : CreateNewKeyPath(RegistryRoot(), subKey)))
        return ERROR_NOT_ENOUGH_MEMORY;

    HKEY key = nullptr;
    long code;
    // Reading never creates a key, while the other branch creates a missing one.
    if (readOnly) {
        code = RegOpenKeyEx(state.root, state.path.c_str(), 0, KEY_READ, &key);
    } else {
        std::uint32_t disposition = 0;
        char noClass[] = "";
        code = RegCreateKeyEx(state.root, state.path.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE, access,
                              nullptr, &key, &disposition);
    }
    if (code == ERROR_SUCCESS) {
        state.subKey = key;
        return code;
    }
    // A missing key is an ordinary answer when reading, so no box appears. The path stays and
    // `noSuchKey` is set, which lets the caller's matching CloseCurrentKey succeed and release the
    // path.
    if (readOnly && code == ERROR_FILE_NOT_FOUND) {
        state.noSuchKey = true;
        return code;
    }
    if (readOnly && code == ERROR_INVALID_PARAMETER) {
        RegErrorBox(function, "An invalid path (%s) was passed to API function %s()%s", state.path.c_str(),
                    "RegOpenKeyEx",
                    state.path.find("\\\\") != std::string::npos ? ". Contains a double backslash" : "");
    } else if (code == ERROR_ACCESS_DENIED) {
        RegErrorBox(function,
                    "You tried to open a Windows Registry key on %s in %s mode. You do not have access permission. "
                    "You may need administrator rights",
                    "this machine", readOnly ? "read-only" : "read-write");
    } else if (code != ERROR_NOT_ENOUGH_MEMORY) {
        RegErrorBox(function, "Error code %ld returned by API call %s() while trying to access %s%s \"%s%s\"", code,
                    readOnly ? "RegOpenKeyEx" : "RegCreateKeyEx", "", "key", "", state.path.c_str());
    }
    // Only after the messages above, which still print the path.
    ReleasePath();
    return code;
}

long CloseCurrentKey(bool quiet)
{
    RegAccesState& state = CurrentRegState();
    if (state.subKey) {
        long code = RegCloseKey(state.subKey);
        if (code != ERROR_SUCCESS) {
            std::string what = "key \"" + std::string(state.RelativePath()) + "\"";
            RegErrorBox("_CloseCurrentKey", "Error code %ld returned by API call RegCloseKey() while closing %s", code,
                        what.c_str());
            // The key and its path stay in the state, so the next SetCurrentSubKey still finds a
            // key open.
            return code;
        }
        state.subKey = nullptr;
    } else if (state.noSuchKey) {
        // The last open found no key: there is no handle to close, only the flag and the path to
        // clear.
        state.noSuchKey = false;
    } else {
        if (quiet)
            return ERROR_SUCCESS;
        RegErrorBox("_CloseCurrentKey", "Tried to close an unopened or already-closed sub-key");
        return ERROR_INVALID_HANDLE;
    }
    ReleasePath();
    return ERROR_SUCCESS;
}

// Returns -1 when there was nothing to close, 0 when a key had been left open and had to be closed
// here.
int CheckAllRegKeysClosed()
{
    RegAccesState& state = CurrentRegState();
    if (!state.root || !state.subKey)
        return -1;
    // Reported before closing, because CloseCurrentKey releases the path shown.
    RegErrorBox("CheckAllRegKeysClosed", "There is a still-open sub-key (\"%s\")", state.path.c_str());
    CloseCurrentKey(false);
    return 0;
}
