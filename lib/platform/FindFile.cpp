#include "platform/FindFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/NameOrder.h"
#include "platform/WildcardMatch.h"

struct FindHandleData;

namespace {

bool IsDotOrDotDot(std::string_view name)
{
    return name == "." || name == "..";
}

// Whether the file system that holds the entries of one listing is mounted read-only; asked
// once per listing, and only when an answer is needed.
class VolumeState {
public:
    VolumeState(int dirFd, const char* path) : dirFd(dirFd), path(path) {}
    bool ReadOnly()
    {
        if (state < 0) {
            struct statvfs volume {};
            int result = dirFd == AT_FDCWD ? statvfs(path, &volume) : fstatvfs(dirFd, &volume);
            state = result == 0 && (volume.f_flag & ST_RDONLY) ? 1 : 0;
        }
        return state == 1;
    }

private:
    int dirFd;
    const char* path;
    int state = -1;
};

bool MayNotWrite(int dirFd, const char* path, const struct stat& status, VolumeState& volume)
{
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // The superuser and the owner are answered by the owner's write bit (access lists never
    // narrow the owner's rights), saving a system call per entry; anyone else asks the system,
    // which knows the groups and access lists.
    static const uid_t user = geteuid();
    if (user == 0 || status.st_uid == user)
        return (user != 0 && !(status.st_mode & S_IWUSR)) || volume.ReadOnly();
    if (faccessat(dirFd, path, W_OK, AT_EACCESS) == 0)
        return false;
    return errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY;
}

}  // namespace

// One entry of a listing, read ahead so that the listing can be handed out in name order: its
// name and sort key lie in the listing's two text stores.
struct ListedEntry {
    std::uint32_t name, nameLength;  // in `names`
    std::uint32_t key, keyLength;    // in `keys`
    unsigned char type;              // what the listing said: DT_DIR, DT_LNK, DT_UNKNOWN...
    ino_t fileId;                    // the file number the listing gave
};

struct FindHandleData {
    DIR* dir = nullptr;  // null when the pattern named one entry, which has been handed out
    std::vector<ListedEntry> entries;  // the whole listing, in name order
    std::string names;                 // the names, each followed by a terminator
    NameOrderKey keys;                 // the sort keys
    std::size_t next = 0;              // the next entry of `entries` to look at
    int readError = 0;                 // why reading the listing stopped early (0: it did not)
    std::string spec;
    bool limitToDirectories = false;
    FindDetail detail = FindDetail::Status;
    dev_t device = 0;                  // of the directory, and so of its regular files
    VolumeState volume{AT_FDCWD, "."};
    SubdirectoryList* subdirectories = nullptr;
};

namespace {

enum class Entry { Handed, Skipped };

// Fills `data` for the entry `path` (relative to `dirFd`) called `name`. `type` is what the
// listing said about it (DT_UNKNOWN when nothing). An entry that vanished since it was listed is
// skipped; one whose status cannot be read is handed out with what the listing knows, so that
// whoever opens it gets to see and report the failure.
Entry FillEntry(int dirFd, const char* path, std::string_view name, unsigned char type, bool limitToDirectories,
                WIN32_FIND_DATAA* data, VolumeState& volume)
{
    std::uint32_t attributes = 0;
    struct stat status {};
    if (fstatat(dirFd, path, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Entry::Skipped;
        if (type == DT_DIR)
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        else if (type == DT_LNK)
            attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        status = {};
    } else {
        bool dangling = false;
        if (S_ISLNK(status.st_mode)) {
            attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            struct stat target {};
            if (fstatat(dirFd, path, &target, 0) == 0)
                status = target;
            else
                dangling = true;
        }
        if (S_ISDIR(status.st_mode))
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        else if (!S_ISREG(status.st_mode) && !dangling)
            attributes |= FILE_ATTRIBUTE_DEVICE;
        if (!dangling && MayNotWrite(dirFd, path, status, volume))
            attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (limitToDirectories && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Entry::Skipped;
    if (!name.empty() && name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    data->dwFileAttributes = attributes;
    data->nFileSize = static_cast<std::uint64_t>(status.st_size);
    data->ftLastWriteTime = status.st_mtime;
    data->volume = static_cast<std::uint64_t>(status.st_dev);
    data->fileId = static_cast<std::uint64_t>(status.st_ino);
    data->cFileName.assign(name);
    return Entry::Handed;
}

// A directory itself, not a link to one.
bool IsRealDirectory(int dirFd, const char* name, unsigned char type)
{
    if (type != DT_UNKNOWN)
        return type == DT_DIR;
    struct stat status {};
    return fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// Fills `data` for the entry `name` with what the listing tells: the type's `attributes` (and
// the hidden one by the name), no size or time.
void FillFromListing(std::string_view name, std::uint32_t attributes, std::uint64_t volume, std::uint64_t fileId,
                     WIN32_FIND_DATAA* data)
{
    if (name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    data->dwFileAttributes = attributes ? attributes : std::uint32_t(FILE_ATTRIBUTE_NORMAL);
    data->nFileSize = 0;
    data->ftLastWriteTime = 0;
    data->volume = volume;
    data->fileId = fileId;
    data->cFileName.assign(name);
}

// Reads the whole directory and puts its entries in name order. A read error ends the listing
// early; the entries read until then are still handed out, and the error is told after them.
// The directory's own size (on most file systems, the bytes its entries take up) sets the room
// made at the start, so that a listing costs a few allocations however many entries it has;
// only a very large directory, or one whose size says nothing, makes the room grow.
void ReadListing(FindHandleData* handle)
{
    constexpr std::size_t kMostRoom = 4u << 20;
    struct stat status {};
    if (fstat(dirfd(handle->dir), &status) != 0)
        handle->detail = FindDetail::Status;
    handle->device = status.st_dev;
    if (status.st_size > 0) {
        const std::size_t room = std::min(static_cast<std::size_t>(status.st_size), kMostRoom);
        handle->entries.reserve(room / 32);
        handle->names.reserve(room);
        handle->keys.reserve(room);
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(handle->dir);
        if (!entry) {
            handle->readError = errno;
            break;
        }
        std::string_view name(entry->d_name);
        if (IsDotOrDotDot(name))
            continue;
        ListedEntry listed{static_cast<std::uint32_t>(handle->names.size()), static_cast<std::uint32_t>(name.size()),
                           static_cast<std::uint32_t>(handle->keys.size()), 0, entry->d_type, entry->d_ino};
        handle->names.append(name);
        handle->names += '\0';
        AppendNameOrderKey(name, handle->keys);
        listed.keyLength = static_cast<std::uint32_t>(handle->keys.size() - listed.key);
        handle->entries.push_back(listed);
    }
    const auto name = [handle](const ListedEntry& e) { return std::string_view(handle->names).substr(e.name, e.nameLength); };
    const auto key = [handle](const ListedEntry& e) { return std::u16string_view(handle->keys).substr(e.key, e.keyLength); };
    std::sort(handle->entries.begin(), handle->entries.end(), [&](const ListedEntry& a, const ListedEntry& b) {
        return NameOrderLess(key(a), name(a), key(b), name(b));
    });
}

// Goes on to the next entry that matches; false at the end (errno 0) or when reading the
// directory failed (errno set).
bool NextMatch(FindHandleData* handle, WIN32_FIND_DATAA* data)
{
    int fd = dirfd(handle->dir);
    while (handle->next < handle->entries.size()) {
        const ListedEntry& entry = handle->entries[handle->next++];
        const char* path = handle->names.c_str() + entry.name;
        const std::string_view name(path, entry.nameLength);
        unsigned char type = entry.type;
        if (handle->subdirectories && IsRealDirectory(fd, path, type))
            handle->subdirectories->names.emplace_back(name);
        if (!WildcardMatch(handle->spec, name))
            continue;
        if (handle->limitToDirectories && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        if (handle->limitToDirectories && type == DT_DIR) {
            // A listing of directories only tells what the listing itself knows.
            FillFromListing(name, FILE_ATTRIBUTE_DIRECTORY, 0, 0, data);
            return true;
        }
        if ((type == DT_REG || type == DT_DIR) && handle->detail == FindDetail::Listing && !handle->limitToDirectories) {
            FillFromListing(name, type == DT_DIR ? std::uint32_t(FILE_ATTRIBUTE_DIRECTORY) : 0u, static_cast<std::uint64_t>(handle->device),
                            static_cast<std::uint64_t>(entry.fileId), data);
            return true;
        }
        if (FillEntry(fd, path, name, type, handle->limitToDirectories, data, handle->volume) ==
            Entry::Handed)
            return true;
    }
    if (handle->readError == 0 && handle->subdirectories)
        handle->subdirectories->complete = true;
    errno = handle->readError;
    return false;
}

}  // namespace

FindHandle FindFirstFileExA(const std::string& pattern, WIN32_FIND_DATAA* data, bool limitToDirectories,
                            SubdirectoryList* subdirectories, FindDetail detail)
{
    if (subdirectories) {
        subdirectories->names.clear();
        subdirectories->complete = false;
    }
    std::size_t separator = pattern.rfind('/');
    std::string directory = separator == std::string::npos ? std::string(".") : pattern.substr(0, separator + 1);
    std::string_view spec = separator == std::string::npos ? std::string_view(pattern)
                                                           : std::string_view(pattern).substr(separator + 1);

    if (!spec.empty() && !HasWildcards(spec) && !IsDotOrDotDot(spec)) {
        struct stat status {};
        if (lstat(pattern.c_str(), &status) == 0) {
            VolumeState volume(AT_FDCWD, pattern.c_str());
            if (FillEntry(AT_FDCWD, pattern.c_str(), spec, DT_UNKNOWN, limitToDirectories, data, volume) == Entry::Handed) {
                auto* handle = new FindHandleData;
                handle->spec.assign(spec);
                return handle;
            }
            errno = 0;
            return nullptr;
        }
        // No entry of exactly that name: look for one that differs only in case.
    }

    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return nullptr;
    auto* handle = new FindHandleData;
    handle->dir = dir;
    handle->volume = VolumeState(dirfd(dir), nullptr);
    handle->subdirectories = subdirectories;
    handle->spec.assign(spec);
    handle->limitToDirectories = limitToDirectories;
    handle->detail = detail;
    ReadListing(handle);
    if (NextMatch(handle, data))
        return handle;
    int error = errno;
    FindClose(handle);
    errno = error;
    return nullptr;
}

FindHandle FindFirstFileA(const std::string& pattern, WIN32_FIND_DATAA* data)
{
    return FindFirstFileExA(pattern, data, false);
}

bool FindNextFileA(FindHandle handle, WIN32_FIND_DATAA* data)
{
    if (!handle) {
        errno = EBADF;
        return false;
    }
    if (!handle->dir) {
        errno = 0;
        return false;
    }
    return NextMatch(handle, data);
}

int FindDirectory(FindHandle handle)
{
    return handle && handle->dir ? dirfd(handle->dir) : -1;
}

bool FindClose(FindHandle handle)
{
    if (!handle)
        return false;
    if (handle->dir)
        closedir(handle->dir);
    delete handle;
    return true;
}
