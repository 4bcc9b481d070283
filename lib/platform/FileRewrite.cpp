#include "platform/FileRewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/FullPath.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kWriteBlock = 16384;  // the buffer goes out in blocks of this size
constexpr int kMostLinksFollowed = 40;

RewriteFault& Fault()
{
    static RewriteFault fault;
    return fault;
}

int Injected(RewriteStep step, std::uint64_t written)
{
    return Fault() ? Fault()(step, written) : 0;
}

// `name` in the folder of `path`.
std::string Beside(const std::string& path, const std::string& name)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

bool HardLinksImpossible(int error)
{
    return error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Renames `from` to `to` unless `to` exists.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse to replace: look first.
    struct stat info;
    if (lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

void SetRewriteFault(RewriteFault fault) { Fault() = std::move(fault); }

std::string ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size())
            return path;
        link.resize(static_cast<std::size_t>(n));
        current = link.front() == '/' ? link : Beside(current, link);
    }
    return path;
}

void SyncFolderOf(const std::string& path)
{
    SyncFolder(FolderOf(path));
}

void SyncFolder(const std::string& name)
{
    int folder = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

FileRewrite::FileRewrite(std::string file) : path(std::move(file)), target(path) {}

FileRewrite::~FileRewrite()
{
    Abandon();
}

int FileRewrite::Fail(RewriteStep step, int error)
{
    failedStep = step;
    Abandon();
    return error;
}

void FileRewrite::Abandon()
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (!tempPath.empty()) {
        if (!unnamed)
            unlink(tempPath.c_str());
        tempPath.clear();
    }
    unnamed = false;
    used = 0;
}

int FileRewrite::PrepareOpen(mode_t newFileMode)
{
    Abandon();
    written = 0;
    target = ResolveLinks(path);
    targetExisted = stat(target.c_str(), &original) == 0;
    if (!targetExisted) {
        original = {};
        original.st_mode = newFileMode;
    }
    if (int injected = Injected(RewriteStep::Create, 0)) {
        failedStep = RewriteStep::Create;
        return injected;
    }
    return 0;
}

// Frees the fixed name of a stale temporary file of ours: only a regular file of this user is
// taken for one. Returns 0 when the name is free, else the errno (EEXIST for anything else).
int FileRewrite::ClearFixedName(const std::string& name)
{
    struct stat info;
    if (lstat(name.c_str(), &info) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid())
        return EEXIST;
    return unlink(name.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int FileRewrite::Open(const std::string& fixedName, mode_t newFileMode)
{
    if (int error = PrepareOpen(newFileMode))
        return error;
    std::string name = fixedName.empty() ? target + ".XXXXXX" : Beside(target, fixedName);
    int created = -1;
    if (fixedName.empty()) {
        created = mkostemp(name.data(), O_CLOEXEC);  // 0600: nobody reads it half-written
    } else {
        for (int attempt = 0; attempt < 2 && created < 0; ++attempt) {
            created = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (created >= 0 || errno != EEXIST || attempt > 0)
                break;
            if (int error = ClearFixedName(name)) {
                errno = error;
                break;
            }
        }
    }
    if (created < 0) {
        failedStep = RewriteStep::Create;
        return errno;
    }
    fd = created;
    tempPath = name;
    return 0;
}

int FileRewrite::OpenUnnamed(const std::string& fixedName, mode_t newFileMode)
{
    // The name is given through the descriptor's entry under /proc.
    static const bool procUsable = access("/proc/self/fd", X_OK) == 0;
    if (!procUsable || fixedName.empty())
        return Open(fixedName, newFileMode);
    if (int error = PrepareOpen(newFileMode))
        return error;
    const std::string name = Beside(target, fixedName);
    if (int error = ClearFixedName(name)) {
        failedStep = RewriteStep::Create;
        return error;
    }
    int created = open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (created < 0)
        return Open(fixedName, newFileMode);  // no unnamed files here
    fd = created;
    tempPath = name;
    unnamed = true;
    return 0;
}

// Links the unnamed temporary file to its name.
int FileRewrite::GiveName()
{
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0;; ++attempt) {
        if (linkat(AT_FDCWD, self, AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        if (errno != EEXIST || attempt > 0)
            return errno;
        if (int error = ClearFixedName(tempPath))  // taken since the file was opened
            return error;
    }
    unnamed = false;
    return 0;
}

int FileRewrite::FlushBuffer()
{
    std::size_t done = 0;
    while (done < used) {
        if (int injected = Injected(RewriteStep::Write, written))
            return Fail(RewriteStep::Write, injected);
        ssize_t n = write(fd, buffer.data() + done, std::min(kWriteBlock, used - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(RewriteStep::Write, errno);
        }
        done += static_cast<std::size_t>(n);
        written += static_cast<std::uint64_t>(n);
    }
    used = 0;
    return 0;
}

int FileRewrite::Write(const void* data, std::size_t size)
{
    if (fd < 0)
        return Fail(RewriteStep::Write, EBADF);
    if (buffer.empty())
        buffer.resize(kBufferSize);
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
        std::size_t n = std::min(size, buffer.size() - used);
        std::copy(from, from + n, buffer.data() + used);
        used += n;
        from += n;
        size -= n;
        if (used == buffer.size())
            if (int error = FlushBuffer())
                return error;
    }
    return 0;
}

int FileRewrite::CopyFrom(int from, std::uint64_t offset, std::uint64_t size, std::uint64_t* copied)
{
    if (copied)
        *copied = 0;
    if (fd < 0)
        return Fail(RewriteStep::Write, EBADF);
    if (int error = FlushBuffer())
        return error;
    std::uint64_t done = 0;
    bool kernelCopy = true;
    while (done < size) {
        if (int injected = Injected(RewriteStep::Write, written))
            return Fail(RewriteStep::Write, injected);
        std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 1u << 30));
        ssize_t n = -1;
        if (kernelCopy) {
            auto in = static_cast<off64_t>(offset + done);
            n = copy_file_range(from, &in, fd, nullptr, block, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF)) {
                kernelCopy = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Fail(RewriteStep::Write, errno);
        } else {
            if (buffer.empty())
                buffer.resize(kBufferSize);
            n = pread(from, buffer.data(), std::min(block, buffer.size()), static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Fail(RewriteStep::Read, errno);
            used = static_cast<std::size_t>(n);
            if (int error = FlushBuffer())
                return error;
        }
        if (n == 0)
            break;  // the file ends sooner
        done += static_cast<std::uint64_t>(n);
        if (kernelCopy)
            written += static_cast<std::uint64_t>(n);
    }
    if (copied)
        *copied = done;
    return 0;
}

int FileRewrite::MakeBackup(const std::string& backupPath, bool& renamedAway)
{
    renamedAway = false;
    if (int injected = Injected(RewriteStep::Backup, written))
        return injected;
    if (link(target.c_str(), backupPath.c_str()) == 0)
        return 0;
    if (!HardLinksImpossible(errno))
        return errno;
    if (int error = RenameNoReplace(target, backupPath))
        return error;
    renamedAway = true;
    return 0;
}

int FileRewrite::FinishWriting()
{
    if (fd < 0)
        return Fail(RewriteStep::Write, EBADF);
    if (int error = FlushBuffer())
        return error;
    if (targetExisted) {
        // Owner and group where this process may set them; the group alone is often allowed.
        if (fchown(fd, original.st_uid, original.st_gid) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), original.st_gid);
    }
    // After the owner: changing the owner clears the set-user-id bit.
    if (fchmod(fd, original.st_mode & 07777) != 0)
        return Fail(RewriteStep::Write, errno);
    // The disk starts on the data now; a failure shows when SyncData waits for it.
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return 0;
}

int FileRewrite::SyncData()
{
    if (fd < 0)
        return Fail(RewriteStep::Sync, EBADF);
    if (int injected = Injected(RewriteStep::Sync, written))
        return Fail(RewriteStep::Sync, injected);
    if (fsync(fd) != 0)
        return Fail(RewriteStep::Sync, errno);
    return 0;
}

int FileRewrite::Install(const std::string& backupPath)
{
    if (fd < 0)
        return Fail(RewriteStep::Rename, EBADF);
    if (unnamed)
        if (int error = GiveName())
            return Fail(RewriteStep::Rename, error);
    int closeError = Injected(RewriteStep::Close, written);
    if (close(fd) != 0 && !closeError)
        closeError = errno;
    fd = -1;
    if (closeError)
        return Fail(RewriteStep::Close, closeError);

    bool backedUp = targetExisted && !backupPath.empty();
    bool renamedAway = false;
    if (backedUp)
        if (int error = MakeBackup(backupPath, renamedAway))
            return Fail(RewriteStep::Backup, error);
    int error = Injected(RewriteStep::Rename, written);
    if (!error && rename(tempPath.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        // The original is still in place, or goes back to it.
        if (renamedAway)
            rename(backupPath.c_str(), target.c_str());
        else if (backedUp)
            unlink(backupPath.c_str());
        return Fail(RewriteStep::Rename, error);
    }
    tempPath.clear();
    return 0;
}

int FileRewrite::Commit(const std::string& backupPath)
{
    const bool backedUp = targetExisted && !backupPath.empty();
    if (int error = FinishWriting())
        return error;
    if (int error = SyncData())
        return error;
    if (int error = Install(backupPath))
        return error;
    SyncFolderOf(target);
    if (backedUp && FolderOf(backupPath) != FolderOf(target))
        SyncFolderOf(backupPath);
    return 0;
}

int WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode)
{
    FileRewrite rewrite(path);
    if (int error = rewrite.Open({}, mode))
        return error;
    if (int error = rewrite.Write(bytes))
        return error;
    return rewrite.Commit();
}
