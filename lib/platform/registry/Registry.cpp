/*
 * Serves registry calls on keys and values from two file-backed stores, one for the current user
 * and one shared by the other roots. A call takes the process-wide lock, turns its handle into an
 * OpenKey holding root, path and rights, and looks the path up afresh in the store, so a handle
 * can outlive its key. Changes go to the RegistryFile as RegChange records. Key deletions and
 * value changes made through a root key are saved at once; other changes wait for a flush, for the
 * close of a key with write rights, or for the end of the process.
 */
#include "platform/registry/Registry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>

#include "platform/registry/RegistryFile.h"
#include "platform/registry/RegistryLocation.h"

namespace {

// Asking for one of these rights needs a writable file, and holding one makes RegCloseKey save.
constexpr std::uint32_t kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK;

// What a handle stands for: a place in the tree and the rights granted, not a pointer to the key,
// so deleting the key leaves no dangling reference here.
struct OpenKey {
    int root = 0;
    RegPath path;
    std::uint32_t access = 0;
    bool isRoot = false;
};

// Resolve indexes this table by root number, so each entry must stand at the position of its own
// root constant.
const OpenKey kRootKeys[kRootCount] = {
    {kClassesRoot, {}, KEY_READ, true},
    {kCurrentUser, {}, KEY_ALL_ACCESS, true},
    {kLocalMachine, {}, KEY_READ, true},
    {kUsers, {}, KEY_READ, true},
};

// The state behind all calls: both files, built on first use, and the table of open handles. It
// does no locking itself; the public calls hold RegistryMutex while they use it.
class Registry {
public:
    ~Registry()
    {
        // Whatever was left unsaved by keys that were never closed.
        RegistryFile::ReportToStandardError(true);
        // `user` is null when no call needed the user's file. A failed save can only be printed,
        // as no caller is left to take the code.
        if (user && user->HasUnsaved()) {
            if (long code = user->Save())
                std::fprintf(stderr, "Settings could not be saved to \"%s\" (error code %ld)\n", user->Path().c_str(),
                             code);
        }
    }

    // Picks the store for a root: kCurrentUser has its own, every other root shares the system
    // one. A store is kept once built, so other paths take effect only through Reset.
    RegistryFile& FileFor(int root)
    {
        if (root == kCurrentUser) {
            if (!user)
                user = std::make_unique<RegistryFile>(userPath.empty() ? DefaultUserRegistryFile() : userPath, true);
            return *user;
        }
        if (!system) {
            if (!systemPath.empty()) {
                system = std::make_unique<RegistryFile>(systemPath, false);
            } else if (std::string administrator = AdministratorRegistryFile(); !administrator.empty()) {
                // The administrator's file is the main one here, with the system file added as a
                // layer below it. A given `systemPath` bypasses both.
                system = std::make_unique<RegistryFile>(administrator, false);
                system->AddLowerLayer(FindSystemFile());
            } else {
                system = std::make_unique<RegistryFile>(FindSystemFile(), false);
            }
        }
        return *system;
    }

    // The order of the candidates decides: the first that stat can reach wins. When none can be
    // reached, the empty path still goes to RegistryFile.
    static std::string FindSystemFile()
    {
        struct stat info;
        for (const std::string& candidate : SystemRegistryCandidates())
            if (stat(candidate.c_str(), &info) == 0)
                return candidate;
        return {};
    }

    // The key behind a handle: a root key or one opened before; null for none.
    const OpenKey* Resolve(HKEY handle) const
    {
        int root = RootOf(handle);
        if (root >= 0)
            return &kRootKeys[root];
        // The handle is only compared as a number and never dereferenced, so a closed or made-up
        // one gives null.
        auto it = open.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == open.end() ? nullptr : &it->second;
    }

    // Handles are counted up, not addresses: 0x1000, 0x1010, 0x1020 and so on. The counter is not
    // set back by a close or by Reset, so an old handle does not come to mean another key.
    HKEY Add(OpenKey key)
    {
        std::uintptr_t value = nextHandle;
        nextHandle += 16;
        open.emplace(value, std::move(key));
        return reinterpret_cast<HKEY>(value);
    }

    // Open handles go together with the files they were opened in. The new paths are only stored;
    // FileFor builds the files when a call next needs them.
    void Reset(const std::string& userFile, const std::string& systemFile)
    {
        user.reset();
        system.reset();
        open.clear();
        userPath = userFile;
        systemPath = systemFile;
    }

    std::unique_ptr<RegistryFile> user;
    std::unique_ptr<RegistryFile> system;
    std::string userPath;
    std::string systemPath;
    // Adding to a map moves no other entry, so a pointer from Resolve holds until its own entry is
    // erased or the table is cleared.
    std::map<std::uintptr_t, OpenKey> open;
    std::uintptr_t nextHandle = 0x1000;
};

// Built on the first call and destroyed at normal process exit, which is when the destructor saves
// what is left.
Registry& State()
{
    static Registry registry;
    return registry;
}

// One call at a time works on the open keys and the files, whichever thread makes it (a call may
// come back in through a message shown while it works, hence recursive).
std::recursive_mutex& RegistryMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Names that the file can carry on one line: no control characters.
bool IsWritableName(std::string_view name)
{
    // The cast matters where char is signed: the UTF-8 bytes of "é", 0xC3 0xA9, would read as -61
    // and -87 and be refused as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// The stored spelling of an existing key's path.
RegPath StoredPath(RegHive& hive, int root, const RegPath& path)
{
    // The path must exist in `hive`, because the result of Find is used unchecked. Callers have
    // just found the key or created it.
    RegPath stored;
    RegKey* key = &hive.roots[static_cast<std::size_t>(root)];
    for (const std::string& part : path) {
        key = key->Find(part);
        stored.push_back(key->name);
    }
    return stored;
}

RegPath Concat(const RegPath& first, const RegPath& second)
{
    RegPath all = first;
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

// A null name counts as the empty one, so both reach the same value.
std::string_view NameOf(const char* valueName) { return valueName ? std::string_view(valueName) : std::string_view(); }

// A change made through a root key has no close to wait for.
long SaveIfRoot(const OpenKey& key, RegistryFile& file) { return key.isRoot ? file.Save() : ERROR_SUCCESS; }

}  // namespace

namespace {

// What opening and creating a sub-key have in common: the handle and the sub-key's name are
// checked, and the key below which the sub-key lies must still exist.
struct SubKeyRequest {
    const OpenKey* base = nullptr;
    RegistryFile* file = nullptr;
    RegPath path;  // the sub-key's full path below its root
};

// Clears `*result` before the other checks, so a failed call hands back no stale handle. Whether
// the sub-key itself exists is left to the caller, since opening and creating answer that
// differently.
long PrepareSubKey(HKEY handle, const char* subKey, bool creating, HKEY* result, SubKeyRequest& request)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Registry& registry = State();
    request.base = registry.Resolve(handle);
    if (!request.base)
        return ERROR_INVALID_HANDLE;
    RegPath sub;
    if (!SplitRegPath(NameOf(subKey), sub) || (creating && !IsWritableName(NameOf(subKey))))
        return ERROR_INVALID_PARAMETER;
    request.file = &registry.FileFor(request.base->root);
    // The base key may have been deleted through another handle since it was opened; without this
    // check a create would ask for a key below a missing parent.
    if (!request.file->View().Find(request.base->root, request.base->path))
        return ERROR_KEY_DELETED;
    request.path = Concat(request.base->path, sub);
    return ERROR_SUCCESS;
}

// An open key that a value call works on: its handle resolved, the right checked, and the
// key as the file now holds it.
struct ValueKey {
    const OpenKey* open = nullptr;
    RegistryFile* file = nullptr;
    // Points into the file's own data; the calls use it only before they hand in a change.
    const RegKey* current = nullptr;
};

// Resolves `handle` with `right` granted. With `writing`, the file must also take changes.
long ResolveKey(HKEY handle, std::uint32_t right, ValueKey& key, bool writing = false)
{
    Registry& registry = State();
    key.open = registry.Resolve(handle);
    if (!key.open)
        return ERROR_INVALID_HANDLE;
    key.file = &registry.FileFor(key.open->root);
    // Callers pass a single right, so one common bit is enough. Rights come before existence: a
    // handle without the right gets ERROR_ACCESS_DENIED even when its key is gone.
    if (!(key.open->access & right) || (writing && !key.file->Writable()))
        return ERROR_ACCESS_DENIED;
    key.current = key.file->Current().Find(key.open->root, key.open->path);
    return key.current ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Copies a value's type and data out as the query calls do: with `data` null only the type
// and size; a buffer that is too small gives ERROR_MORE_DATA with the size needed.
long CopyValueOut(const RegValue& value, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size)
{
    if (type)
        *type = value.type;
    auto length = static_cast<std::uint32_t>(value.data.size());
    if (data) {
        if (!size)
            return ERROR_INVALID_PARAMETER;
        // For a value of 10 bytes and `*size` 4, nothing is copied and `*size` becomes 10; a
        // second call with 10 bytes of room succeeds. The type has been delivered either way.
        if (*size < length) {
            *size = length;
            return ERROR_MORE_DATA;
        }
        // Copies the bytes as stored and adds no terminator.
        std::memcpy(data, value.data.data(), length);
    }
    if (size)
        *size = length;
    return ERROR_SUCCESS;
}

}  // namespace

// The function-level try turns a failed allocation into an error code; the lock is already
// released when the handler runs.
long RegOpenKeyEx(HKEY handle, const char* subKey, std::uint32_t, std::uint32_t access, HKEY* result)
try {
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    SubKeyRequest request;
    if (long error = PrepareSubKey(handle, subKey, false, result, request))
        return error;
    const int root = request.base->root;
    RegHive& hive = request.file->View();
    if (!hive.Find(root, request.path))
        return ERROR_FILE_NOT_FOUND;
    // Checked after the lookup, so a missing key reports ERROR_FILE_NOT_FOUND even when write
    // rights were asked for. The rights in `access` are then recorded as granted, and later calls
    // test them.
    if (!request.file->Writable() && (access & kWriteRights))
        return ERROR_ACCESS_DENIED;
    *result = State().Add(OpenKey{root, StoredPath(hive, root, request.path), access, false});
    return ERROR_SUCCESS;
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

long RegCreateKeyEx(HKEY handle, const char* subKey, std::uint32_t, char*, std::uint32_t, std::uint32_t access,
                    void*, HKEY* result, std::uint32_t* disposition)
try {
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    SubKeyRequest request;
    if (long error = PrepareSubKey(handle, subKey, true, result, request))
        return error;
    const int root = request.base->root;
    RegistryFile& file = *request.file;
    bool exists = file.View().Find(root, request.path) != nullptr;
    // In a read-only file an existing key can still be opened this way, provided no write right is
    // asked for.
    if (!file.Writable() && (!exists || (access & kWriteRights)))
        return ERROR_ACCESS_DENIED;
    if (!exists) {
        // Only a real creation needs this right on the base handle; opening an existing key does
        // not.
        if (!(request.base->access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        // Not saved here, even below a root key: the new handle's close saves it if it has write
        // rights, otherwise a later save of the file does.
        file.Change(RegChange{RegChange::CreateKey, root, request.path, {}});
    }
    if (disposition)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = State().Add(OpenKey{root, StoredPath(file.Current(), root, request.path), access, false});
    return ERROR_SUCCESS;
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

long RegQueryValueEx(HKEY handle, const char* valueName, std::uint32_t*, std::uint32_t* type, std::uint8_t* data,
                     std::uint32_t* size)
{
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    ValueKey key;
    if (long error = ResolveKey(handle, KEY_QUERY_VALUE, key))
        return error;
    const RegValue* value = key.current->FindValue(NameOf(valueName));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    return CopyValueOut(*value, type, data, size);
}

long RegSetValueEx(HKEY handle, const char* valueName, std::uint32_t, std::uint32_t type, const std::uint8_t* data,
                   std::uint32_t size)
try {
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    ValueKey key;
    if (long error = ResolveKey(handle, KEY_SET_VALUE, key, true))
        return error;
    // Null data is accepted only with size 0, which stores an empty value.
    if ((!data && size) || !IsWritableName(NameOf(valueName)))
        return ERROR_INVALID_PARAMETER;
    // Built with an explicit length, so zero bytes inside the data are kept.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const OpenKey& open = *key.open;
    key.file->Change(RegChange{RegChange::SetValue, open.root, open.path, RegValue{std::string(NameOf(valueName)), type, bytes}});
    // An error from this save reaches the caller although the change has already been handed to
    // the file.
    return SaveIfRoot(open, *key.file);
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

long RegDeleteValue(HKEY handle, const char* valueName)
try {
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    ValueKey key;
    if (long error = ResolveKey(handle, KEY_SET_VALUE, key, true))
        return error;
    if (!key.current->FindValue(NameOf(valueName)))
        return ERROR_FILE_NOT_FOUND;
    const OpenKey& open = *key.open;
    key.file->Change(RegChange{RegChange::DeleteValue, open.root, open.path, RegValue{std::string(NameOf(valueName)), 0, {}}});
    return SaveIfRoot(open, *key.file);
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

long RegDeleteKey(HKEY handle, const char* subKey)
try {
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    Registry& registry = State();
    RegPath sub;
    const OpenKey* base = registry.Resolve(handle);
    if (!base)
        return ERROR_INVALID_HANDLE;
    if (!SplitRegPath(NameOf(subKey), sub))
        return ERROR_INVALID_PARAMETER;
    RegistryFile& file = registry.FileFor(base->root);
    RegPath path = Concat(base->path, sub);
    // An empty path means the root itself, which cannot be deleted.
    if (path.empty() || !file.Writable())
        return ERROR_ACCESS_DENIED;
    if (!file.View().Find(base->root, path))
        return ERROR_FILE_NOT_FOUND;
    file.Change(RegChange{RegChange::DeleteKey, base->root, path, {}});
    // Saved at once through whichever handle it came, since closing a handle without write rights
    // would not save.
    return file.Save();
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

long RegEnumValue(HKEY handle, std::uint32_t index, char* name, std::uint32_t* nameSize, std::uint32_t*,
                  std::uint32_t* type, std::uint8_t* data, std::uint32_t* size)
{
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    ValueKey key;
    if (long error = ResolveKey(handle, KEY_QUERY_VALUE, key))
        return error;
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    // The index is a position in the value list, so a caller counts up from 0 until this result.
    if (index >= key.current->values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegValue& value = key.current->values[index];
    // The terminator needs room as well: "Path" requires `*nameSize` of at least 5 and sets it to
    // 4 on success. A caller must therefore restore the size before each call.
    if (*nameSize <= value.name.size())
        return ERROR_MORE_DATA;
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    *nameSize = static_cast<std::uint32_t>(value.name.size());
    // When this returns ERROR_MORE_DATA for the data, the name and its length have already been
    // written.
    return CopyValueOut(value, type, data, size);
}

long RegFlushKey(HKEY handle)
{
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    Registry& registry = State();
    const OpenKey* key = registry.Resolve(handle);
    if (!key)
        return ERROR_INVALID_HANDLE;
    return registry.FileFor(key->root).Save();
}

long RegCloseKey(HKEY handle)
{
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    Registry& registry = State();
    const OpenKey* key = registry.Resolve(handle);
    if (!key)
        return ERROR_INVALID_HANDLE;
    // Root keys are not in the table of open keys, so there is nothing to save or erase.
    if (key->isRoot)
        return ERROR_SUCCESS;
    RegistryFile& file = registry.FileFor(key->root);
    if (file.Writable() && (key->access & kWriteRights)) {
        // A key whose changes could not be saved stays open, as a failed close leaves it.
        if (long code = file.Save())
            return code;
    }
    // Comes last, as `key` points into this entry and is dead afterwards.
    registry.open.erase(reinterpret_cast<std::uintptr_t>(handle));
    return ERROR_SUCCESS;
}

// Handles opened before this call become invalid. An empty path selects the default file.
void UseRegistryFiles(const std::string& userFile, const std::string& systemFile)
{
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    State().Reset(userFile, systemFile);
}

std::string UserRegistryFile()
{
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    return State().FileFor(kCurrentUser).Path();
}

std::string SystemRegistryFile()
{
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    // Any root but kCurrentUser would give the same file.
    return State().FileFor(kLocalMachine).Path();
}

std::string RegKeyFullName(HKEY handle)
{
    const std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    const OpenKey* key = State().Resolve(handle);
    if (!key)
        return {};
    // Uses only what the handle recorded, so a key deleted meanwhile still has its name.
    std::string name = RegRootName(key->root);
    if (!key->path.empty())
        name += "\\" + JoinRegPath(key->path);
    return name;
}
