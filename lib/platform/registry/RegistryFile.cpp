/*
 * Keeps a settings file as a tree in memory, merged with read-only layers and with changes not yet
 * saved. A refresh compares the file's identity with the last one seen, parses the file if needed
 * and rebuilds the tree: file content first, then what the layers add, then the unsaved changes
 * replayed in order. A change goes both into the tree and onto the unsaved list. Saving takes the
 * lock, refreshes under it, writes the tree and only then empties the list.
 */
#include "platform/registry/RegistryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileRewrite.h"
#include "platform/FullPath.h"
#include "platform/MessagePresenter.h"
#include "platform/SysIO.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryText.h"

namespace {

bool reportToStandardError = false;

void Report(const std::string& text)
{
    if (reportToStandardError) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    PresentMessage(text.c_str(), "Sifton", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
}

// The Windows code for a failure to write the settings file.
long SaveErrorCode(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// Creates the folder and its parents (private to the user). Returns 0 or an errno.
int MakeFolders(const std::string& folder)
{
    struct stat info;
    if (folder.empty() || stat(folder.c_str(), &info) == 0)
        return 0;
    // Parents come first: with only /a present, /a/b is made before /a/b/c. A path that is its own
    // parent becomes empty, which ends the recursion.
    int error = MakeFolders(FolderOf(folder) == folder ? std::string() : FolderOf(folder));
    if (error)
        return error;
    // EEXIST means that another process made the folder after the stat above, which serves as
    // well.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Holds the advisory lock of a registry file for its lifetime.
class FileLock {
public:
    explicit FileLock(const std::string& file)
    {
        // The lock sits on a file of its own because the registry file is replaced on saving: a
        // lock on the old file would not stop a program that opens the new one. O_CLOEXEC keeps a
        // started program from inheriting the descriptor and with it the lock.
        fd = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = errno;
            return;
        }
        if (RetryInterrupted([&] { return flock(fd, LOCK_EX); }) != 0)
            error = errno;
    }
    ~FileLock()
    {
        if (fd >= 0)
            close(fd);  // closing the descriptor releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    int error = 0;

private:
    int fd = -1;
};

bool ReadAll(int fd, std::string& bytes)
{
    char block[16384];
    for (;;) {
        ssize_t n = RetryInterrupted([&] { return read(fd, block, sizeof block); });
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

// Renames a damaged file to the first free name "<file>.damaged", "<file>.damaged.2", ...
// without replacing anything. Returns the new name, or an empty string (errno set).
std::string SetAside(const std::string& file)
{
    for (int n = 1; n < 1000; ++n) {
        std::string name = file + ".damaged";
        if (n > 1)
            name += "." + std::to_string(n);
        if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno == EEXIST)
            continue;
        // EINVAL comes from a file system without the flag, ENOSYS from a kernel without the call;
        // any other error ends the search.
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system without RENAME_NOREPLACE: link and unlink never replace either.
        if (link(file.c_str(), name.c_str()) == 0) {
            unlink(file.c_str());
            return name;
        }
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// Copies into `into` whatever keys and values of `from` it lacks.
void FillIn(RegKey& into, const RegKey& from)
{
    for (const RegValue& value : from.values)
        if (!into.FindValue(value.name))
            into.SetValue(value.name, value.type, value.data);
    for (const auto& [name, child] : from.children)
        FillIn(into.Child(child->name), *child);
}

// Used both for a new change and for replaying the unsaved ones on a freshly read tree, so each
// case must also work when another program has removed the key meanwhile.
void ApplyChange(RegHive& hive, const RegChange& change)
{
    switch (change.kind) {
    case RegChange::CreateKey:
        hive.Create(change.root, change.path);
        break;
    case RegChange::SetValue:
        hive.Create(change.root, change.path).SetValue(change.value.name, change.value.type, change.value.data);
        break;
    case RegChange::DeleteValue:
        if (RegKey* key = hive.Find(change.root, change.path))
            key->RemoveValue(change.value.name);
        break;
    case RegChange::DeleteKey:
        hive.Remove(change.root, change.path);
        break;
    }
}

}  // namespace

// The mode is not compared, but a chmod still shows because it moves the change time. That time
// also reveals a rewrite whose modification time was set back.
bool RegistryFile::Identity::operator==(const Identity& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

RegistryFile::Identity RegistryFile::IdentityOf(const struct stat& info)
{
    Identity id;
    id.exists = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.size = info.st_size;
    id.modified = info.st_mtim;
    id.changed = info.st_ctim;
    id.mode = info.st_mode & 07777;
    return id;
}

void RegistryFile::ReportToStandardError(bool on) { reportToStandardError = on; }

RegistryFile::RegistryFile(std::string filePath, bool canWrite) : path(std::move(filePath)), writable(canWrite)
{
}

void RegistryFile::AddLowerLayer(const std::string& layerPath)
{
    lowerLayers.push_back(std::make_unique<RegistryFile>(layerPath, false));
    layersChanged = true;
}

RegHive& RegistryFile::View()
{
    for (const std::unique_ptr<RegistryFile>& layer : lowerLayers) {
        // Refresh returns nothing, so a new layer is recognised by its identity. Layers go before
        // the file itself because Rebuild copies from their views.
        const Identity before = layer->onDisk;
        layer->Refresh(false);
        if (!(layer->onDisk == before))
            layersChanged = true;
    }
    Refresh(false);
    return view;
}

void RegistryFile::Change(RegChange change)
{
    // Applied before the move below empties `change`.
    ApplyChange(view, change);
    unsaved.push_back(std::move(change));
}

void RegistryFile::Rebuild(RegHive base)
{
    view = std::move(base);
    // Values already present win, so earlier layers beat later ones. With A=1 in the file, A=2 and
    // B=3 in the first layer and B=4 and C=5 in the second, the view holds A=1, B=3 and C=5.
    for (const std::unique_ptr<RegistryFile>& layer : lowerLayers)
        for (std::size_t root = 0; root < view.roots.size(); ++root)
            FillIn(view.roots[root], layer->view.roots[root]);
    layersChanged = false;
    // Replayed last, so that a pending deletion also removes what a layer filled in.
    for (const RegChange& change : unsaved)
        ApplyChange(view, change);
}

void RegistryFile::Refresh(bool locked)
{
    if (path.empty()) {
        if (layersChanged)
            Rebuild(RegHive());
        return;
    }
    // Another program may replace the file between our look and our read; look again then.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (Reload(locked))
            return;
}

bool RegistryFile::Reload(bool locked)
{
    // Under the lock the file is read whatever its identity says: a reused inode number and a
    // coarse clock could make a new file look like the old one, and a save must not miss it.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        // `blocked` may keep its old value: it no longer equals onDisk, so it stops holding back a
        // save.
        if (onDisk.exists || layersChanged) {
            onDisk = Identity();
            Rebuild(RegHive());
        }
        return true;
    }
    // A blocked file is left alone even under the lock, since reading it again would only report
    // the same damage a second time.
    if (IdentityOf(info) == onDisk && !layersChanged && (!locked || (blocked.exists && blocked == onDisk)))
        return true;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    // fstat describes the file actually opened, so the identity belongs to these bytes even if the
    // name has been given to another file since the stat above.
    bool read = fd >= 0 && fstat(fd, &info) == 0 && ReadAll(fd, bytes);
    if (fd >= 0)
        close(fd);
    if (!read) {
        // Unreadable: use nothing of it, and never replace it with what we know.
        onDisk = IdentityOf(info);
        blocked = onDisk;
        blockedCode = ERROR_ACCESS_DENIED;
        Rebuild(RegHive());
        return true;
    }
    Identity seen = IdentityOf(info);
    RegHive base;
    RegTextError error;
    // Parsed into a separate tree, because a failed parse leaves `base` half filled.
    if (ParseRegistryText(bytes, base, error)) {
        onDisk = seen;
        Rebuild(std::move(base));
        return true;
    }
    return HandleDamage(seen, "line " + std::to_string(error.line) + ": " + error.what, locked);
}

bool RegistryFile::HandleDamage(const Identity& seen, const std::string& why, bool locked)
{
    if (!writable) {
        Report("The settings file \"" + path + "\" is damaged (" + why + "). Its settings are not used.");
        // Remembering the identity keeps the same damage from being reported at the next refresh.
        onDisk = seen;
        Rebuild(RegHive());
        return true;
    }
    int error = 0;
    std::string newName;
    {
        std::optional<FileLock> lock;
        // Save already holds the lock when `locked` is set. Taking it again through a second
        // descriptor would wait for ourselves forever.
        if (!locked) {
            lock.emplace(path);
            error = lock->error;
        }
        struct stat info;
        if (!error) {
            if (stat(path.c_str(), &info) != 0 || !(IdentityOf(info) == seen))
                return false;  // replaced meanwhile: read the new one
            newName = SetAside(path);
            if (newName.empty())
                error = errno;
        }
    }
    Rebuild(RegHive());
    if (!newName.empty()) {
        onDisk = Identity();
        Report("The settings file \"" + path + "\" is damaged (" + why + "). It has been kept as \"" + newName +
               "\", and the settings start again from their defaults.");
        return true;
    }
    onDisk = seen;
    blocked = seen;
    blockedCode = ERROR_REGISTRY_CORRUPT;
    Report("The settings file \"" + path + "\" is damaged (" + why + ") and could not be set aside (" +
           std::strerror(error) + "). The settings start from their defaults and are not saved.");
    return true;
}

long RegistryFile::Save()
{
    if (unsaved.empty())
        return ERROR_SUCCESS;
    if (!writable || path.empty())
        return ERROR_ACCESS_DENIED;
    // The folder must exist before the lock, whose file lies in it.
    if (int error = MakeFolders(FolderOf(path)))
        return SaveErrorCode(error);
    FileLock lock(path);
    if (lock.error)
        return SaveErrorCode(lock.error);
    // Builds the view from the newest file plus our changes. If the file held A=1 and B=1, we set
    // A=2 and another program saved B=5, then A=2 and B=5 are written.
    Refresh(true);
    if (blocked.exists && blocked == onDisk)
        return blockedCode;
    mode_t mode = onDisk.exists ? onDisk.mode : 0600;
    if (int error = WriteFileAtomically(path, FormatRegistryText(view), mode))
        return SaveErrorCode(error);
    struct stat info;
    // Noting the identity of our own file spares the next View a re-read. If stat fails, the empty
    // identity makes a later look read the file.
    onDisk = stat(path.c_str(), &info) == 0 ? IdentityOf(info) : Identity();
    unsaved.clear();
    return ERROR_SUCCESS;
}
