/*
 * Replaces a file by writing a temporary one beside it, giving that the old file's owner,
 * attributes and mode, and renaming it over the target. The calls go Open or OpenUnnamed, then
 * Write and CopyFrom, then Commit, which runs FinishWriting, SyncData and Install in that order.
 * The status kept in `original` ties the steps together: it supplies the owner and mode, and it is
 * compared with the target again before the rename. Errors go back as errno values with the step
 * in failedStep, and Abandon drops the temporary file. Helpers resolve links, copy whole files and
 * clear leftover temporaries.
 */
#include "platform/FileRewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

#include "platform/FileAttributes.h"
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

// Errors that mean a link cannot be made here at all, so that MakeBackup copies instead. Others,
// such as EEXIST, are real failures.
bool HardLinksImpossible(int error)
{
    return error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Six characters for a unique name.
std::string UniqueSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(getpid())};
    std::string out(6, 'x');
    // The array holds 62 characters and a closing NUL; the minus one keeps the NUL out of names.
    for (char& c : out)
        c = letters[random() % (sizeof letters - 1)];
    return out;
}

// Device and inode together identify a file, since inode numbers repeat across file systems.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Copies the rest of `from` into `to` from their current offsets.
int CopyData(int from, int to)
{
    // Starts with copy_file_range and turns to read and write for good at its first error other
    // than EINTR. Both ways advance the descriptors' own offsets, so the second carries on where
    // the first stopped.
    for (bool kernelCopy = true;;) {
        ssize_t n = kernelCopy ? copy_file_range(from, nullptr, to, nullptr, 1u << 30, 0) : -1;
        if (kernelCopy && n < 0 && errno != EINTR) {
            kernelCopy = false;
            continue;
        }
        if (!kernelCopy) {
            char block[65536];
            n = read(from, block, sizeof block);
            for (ssize_t done = 0; n > 0 && done < n;) {
                ssize_t w = write(to, block + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno != EINTR)
                    return errno;
                done += w > 0 ? w : 0;
            }
        }
        if (n == 0)
            return 0;
        if (n < 0 && errno != EINTR)
            return errno;
    }
}

}  // namespace

void SetRewriteFault(RewriteFault fault) { Fault() = std::move(fault); }

namespace {

// Where the link `current` (whose status is `info`) leads; empty when it cannot be read.
std::string LinkTarget(const std::string& current, const struct stat& info)
{
    // One byte more than the reported length, so that a full buffer reveals a cut-off target: for
    // a length of 10 the buffer is 11, and a result of 11 is refused. Links that report length 0
    // get 257 bytes.
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    ssize_t n = readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
        return {};
    link.resize(static_cast<std::size_t>(n));
    return link.front() == '/' ? link : Beside(current, link);
}

}  // namespace

// Gives `path` back unchanged when a link cannot be read or forty hops do not reach the end. A
// dangling link yields the missing name it points to.
std::string ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        current = LinkTarget(current, info);
        if (current.empty())
            return path;
    }
    return path;
}

// Follows links as ResolveLinks does, but notes who owns each one. Every link must belong to the
// effective user or to the owner of the file at the end; otherwise the answer is empty, which
// PrepareOpen turns into EPERM. When nothing exists at the end, only the user's own links are
// accepted.
std::string ResolveTrustedLinks(const std::string& path)
{
    std::string current = path;
    std::vector<uid_t> owners;
    for (int hop = 0;; ++hop) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        if (hop == kMostLinksFollowed)
            return path;  // the rewrite then fails on the link itself
        owners.push_back(info.st_uid);
        current = LinkTarget(current, info);
        if (current.empty())
            return path;
    }
    if (owners.empty())
        return current;
    struct stat end;
    const uid_t user = geteuid();
    const bool endKnown = lstat(current.c_str(), &end) == 0;
    for (uid_t owner : owners)
        if (owner != user && !(endKnown && owner == end.st_uid))
            return {};
    return current;
}

// Matches the fixed old name, or the prefix followed by exactly six characters, the length that
// mkostemp and UniqueSuffix fill in.
bool IsTemporaryName(const std::string& name)
{
    const std::size_t prefix = sizeof kTempPrefix - 1;
    return name == kOldTempName || (name.size() == prefix + 6 && name.compare(0, prefix, kTempPrefix) == 0);
}

// Deletes a leftover only if it is a regular file of this user that nobody has locked. The name is
// looked up again once the lock is held, because a rewrite may have finished in between and the
// name may now lead to another file.
bool RemoveStaleTemporary(const std::string& path)
{
    struct stat named;
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != geteuid())
        return false;
    // O_NONBLOCK keeps the open from hanging should the name have become a FIFO since the lstat.
    int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat opened;
    bool removed = false;
    // A running rewrite holds the lock until its file is in place.
    if (fstat(file, &opened) == 0 && SameFile(opened, named) && flock(file, LOCK_EX | LOCK_NB) == 0) {
        struct stat still;
        removed = lstat(path.c_str(), &still) == 0 && SameFile(still, named) && unlink(path.c_str()) == 0;
    }
    close(file);
    return removed;
}

// Copies data, owner, attributes, mode and times to a new file. O_EXCL makes an existing `to` fail
// with EEXIST, and because `out` is then still -1, the clean-up does not delete that file.
int CopyFileWhole(const std::string& from, const std::string& to)
{
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat info;
    int out = -1;
    int error = fstat(in, &info) == 0 ? 0 : errno;
    if (!error) {
        out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0)
            error = errno;
    }
    if (!error)
        error = CopyData(in, out);
    if (!error) {
        // An ordinary user cannot give files away, so the group alone is tried next; failing at
        // both is tolerated. This precedes fchmod because a change of owner can clear the
        // set-user-id bit.
        if (fchown(out, info.st_uid, info.st_gid) != 0)
            (void)!fchown(out, static_cast<uid_t>(-1), info.st_gid);
        error = CopyExtendedAttributes(in, out);
    }
    if (!error && fchmod(out, info.st_mode & 07777) != 0)
        error = errno;
    // Set after the data is written, since writing would move the modification time again.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (!error && futimens(out, times) != 0)
        error = errno;
    if (!error && fsync(out) != 0)
        error = errno;
    if (out >= 0 && close(out) != 0 && !error)
        error = errno;
    close(in);
    if (error && out >= 0)
        unlink(to.c_str());
    return error;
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

// The errno arrives as an argument, so it is already saved when close and unlink in Abandon
// overwrite the global one.
int FileRewrite::Fail(RewriteStep step, int error)
{
    failedStep = step;
    Abandon();
    return error;
}

// May be called repeatedly and at any stage. An unnamed file vanishes when its descriptor closes;
// a named one has to be unlinked.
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

// Has an effect only before Open: PrepareOpen then insists that the target is this very file, and
// StillTheSource compares against this status instead of one taken at Open.
void FileRewrite::SetSource(const struct stat& read)
{
    original = read;
    sourceKnown = true;
}

// Resets any earlier attempt, resolves the target and settles what `original` holds: the status
// from SetSource, the target's present status, or for a new file just the requested mode.
int FileRewrite::PrepareOpen(mode_t newFileMode)
{
    Abandon();
    written = 0;
    target = ResolveTrustedLinks(path);
    if (target.empty()) {
        target = path;
        failedStep = RewriteStep::Link;
        return EPERM;
    }
    struct stat now;
    targetExisted = stat(target.c_str(), &now) == 0;
    if (sourceKnown) {
        // The name must lead to the file that was read.
        if (!targetExisted || !SameFile(now, original)) {
            failedStep = RewriteStep::Verify;
            return ESTALE;
        }
    } else if (targetExisted) {
        original = now;
    } else {
        original = {};
        original.st_mode = newFileMode;
    }
    if (int injected = Injected(RewriteStep::Create, 0)) {
        failedStep = RewriteStep::Create;
        return injected;
    }
    return 0;
}

// Makes the created temporary file ours: locked against clean-up, with the original's owner,
// group and extended attributes (permission bits come last, in FinishWriting).
int FileRewrite::TakeOver(int created)
{
    fd = created;
    // RemoveStaleTemporary tries for the same lock and leaves the file alone while it is held
    // here.
    flock(fd, LOCK_EX | LOCK_NB);
    if (!targetExisted)
        return 0;
    struct stat mine;
    if (fstat(fd, &mine) != 0)
        return Fail(RewriteStep::Create, errno);
    // Skipped when owner and group already match. A refused change ends the rewrite, so the file
    // does not silently change hands.
    if ((mine.st_uid != original.st_uid || mine.st_gid != original.st_gid) &&
        fchown(fd, original.st_uid, original.st_gid) != 0)
        return Fail(RewriteStep::Owner, errno);
    int from = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) {
        // A file this user may write but not read has attributes nobody here can copy.
        if (errno == EACCES)
            return 0;
        // The target has vanished or become a link since PrepareOpen, which is reported as a
        // changed source.
        return Fail(RewriteStep::Verify, errno == ENOENT || errno == ELOOP ? ESTALE : errno);
    }
    struct stat opened;
    int error = 0;
    RewriteStep step = RewriteStep::Attributes;
    if (fstat(from, &opened) != 0 || !SameFile(opened, original)) {
        error = ESTALE;
        step = RewriteStep::Verify;
    } else {
        error = CopyExtendedAttributes(from, fd);
    }
    close(from);
    return error ? Fail(step, error) : 0;
}

int FileRewrite::Open(const std::string& namePrefix, mode_t newFileMode)
{
    if (int error = PrepareOpen(newFileMode))
        return error;
    prefix = namePrefix;
    if (int injected = Injected(RewriteStep::Name, 0)) {
        failedStep = RewriteStep::Create;
        return injected;
    }
    // With target /d/a.txt an empty prefix gives /d/a.txt.XXXXXX, and the prefix tmp- gives
    // /d/tmp-XXXXXX. Both stay in the target's folder, as the later rename needs.
    std::string name = (prefix.empty() ? target + "." : Beside(target, prefix)) + "XXXXXX";
    int created = mkostemp(name.data(), O_CLOEXEC);  // 0600: nobody reads it half-written
    if (created < 0) {
        failedStep = RewriteStep::Create;
        return errno;
    }
    // Recorded before TakeOver, so that a failure there also removes the file.
    tempPath = nameGiven = name;
    return TakeOver(created);
}

// The file has no name until Install, so a process that dies before then leaves nothing behind.
// Where /proc or O_TMPFILE is not usable it falls back to Open, which runs PrepareOpen afresh.
int FileRewrite::OpenUnnamed(const std::string& namePrefix, mode_t newFileMode)
{
    // The name is given through the descriptor's entry under /proc.
    static const bool procUsable = access("/proc/self/fd", X_OK) == 0;
    if (!procUsable)
        return Open(namePrefix, newFileMode);
    if (int error = PrepareOpen(newFileMode))
        return error;
    int created = open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (created < 0)
        return Open(namePrefix, newFileMode);  // no unnamed files here
    prefix = namePrefix;
    unnamed = true;
    return TakeOver(created);
}

// Links the unnamed temporary file to a fresh unique name.
int FileRewrite::GiveName()
{
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = (prefix.empty() ? target + "." : Beside(target, prefix)) + UniqueSuffix();
        // The /proc entry is itself a symbolic link, so AT_SYMLINK_FOLLOW is needed to reach the
        // open file. linkat does not replace an existing name; EEXIST leads to another suffix.
        if (linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tempPath = nameGiven = name;
            unnamed = false;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Whether the target still is the file that was read, unchanged since (its change time too,
// unless the rewrite changed it itself).
bool FileRewrite::StillTheSource(bool checkChangeTime) const
{
    if (!targetExisted)
        return true;
    struct stat now;
    // lstat rather than stat, so a link put in the target's place counts as a change.
    return lstat(target.c_str(), &now) == 0 && S_ISREG(now.st_mode) && SameFile(now, original) &&
           now.st_size == original.st_size && SameTime(now.st_mtim, original.st_mtim) &&
           (!checkChangeTime || SameTime(now.st_ctim, original.st_ctim));
}

// Writes out `used` bytes and empties the buffer only when all of them are gone. `written` grows
// with each partial write, so the test hook sees the true position.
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

// A full buffer is flushed at once, so there is room at the start of each round. With 65000 bytes
// held, 1000 more are split into 536, a flush, and 464 that stay buffered.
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

// Appends a range of another file. Buffered bytes go out first, or they would land behind the
// copied ones. A source that ends early is no error: the result is 0 and `copied` holds the
// shorter count. After a failure `copied` stays 0.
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
            // The kernel cannot copy between these two descriptors; the same range is tried again
            // through pread.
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
            // The buffer is empty here, so it can carry the block. FlushBuffer adds these bytes to
            // `written`, which is why the addition below is for kernel copies only.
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

// Either way an existing backup is not overwritten: link and the exclusive open in CopyFileWhole
// both give EEXIST.
int FileRewrite::MakeBackup(const std::string& backupPath)
{
    if (link(target.c_str(), backupPath.c_str()) == 0)
        return 0;
    if (!HardLinksImpossible(errno))
        return errno;
    return CopyFileWhole(target, backupPath);
}

// Nothing may be written after this call; the mask keeps the permission, set-id and sticky bits
// and drops the file type.
int FileRewrite::FinishWriting()
{
    if (fd < 0)
        return Fail(RewriteStep::Write, EBADF);
    if (int error = FlushBuffer())
        return error;
    // After the owner (set at Open): changing the owner clears the set-user-id bit.
    if (fchmod(fd, original.st_mode & 07777) != 0)
        return Fail(RewriteStep::Write, errno);
    // The disk starts on the data now; a failure shows when SyncData waits for it.
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return 0;
}

// Belongs before Install: if the rename reached the disk ahead of the data, a crash could leave
// the target incomplete.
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

// Gives an unnamed file its name, makes the backup, checks the target once more and renames. The
// check comes last so that little time is left for the target to change unnoticed.
int FileRewrite::Install(const std::string& backupPath)
{
    if (fd < 0)
        return Fail(RewriteStep::Rename, EBADF);
    if (unnamed) {
        if (int injected = Injected(RewriteStep::Name, written))
            return Fail(RewriteStep::Name, injected);
        if (int error = GiveName())
            return Fail(RewriteStep::Name, error);
    }
    // The descriptor, and with it the lock, is kept until the file is in place; its data is
    // on disk already, so closing it afterwards cannot fail in a way that matters.
    if (int injected = Injected(RewriteStep::Close, written))
        return Fail(RewriteStep::Close, injected);

    const bool backedUp = targetExisted && !backupPath.empty();
    if (backedUp) {
        if (int injected = Injected(RewriteStep::Backup, written))
            return Fail(RewriteStep::Backup, injected);
        // Checked before the backup too, so that a file somebody else has changed is not saved as
        // the original.
        if (!StillTheSource(true))
            return Fail(RewriteStep::Verify, ESTALE);
        if (int error = MakeBackup(backupPath))
            return Fail(RewriteStep::Backup, error);
        // A link changes the original's change time; the backup is the original, or a copy of it.
        struct stat backup;
        // A hard link shares the original's inode, so its new change time is adopted and the next
        // check passes. A copy has its own inode and leaves the time as it was.
        if (lstat(backupPath.c_str(), &backup) == 0 && SameFile(backup, original))
            original.st_ctim = backup.st_ctim;
    }
    int error = Injected(RewriteStep::Rename, written);
    RewriteStep step = RewriteStep::Rename;
    if (!error && !StillTheSource(true)) {
        error = ESTALE;
        step = RewriteStep::Verify;
    }
    if (!error && rename(tempPath.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        if (backedUp)
            unlink(backupPath.c_str());  // the original is still in place
        return Fail(step, error);
    }
    // With the descriptor and the name cleared, the destructor finds nothing to undo.
    close(fd);
    fd = -1;
    tempPath.clear();
    return 0;
}

// The folder is synced after the rename because that is what makes the new name durable; a backup
// in another folder needs a sync of its own. By then the file is in place, so the result is 0
// whatever those syncs do.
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

// `mode` applies only to a file that did not exist; an existing one keeps its own bits through
// `original`. Every early return leaves the temporary file to Fail or the destructor.
int WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode)
{
    FileRewrite rewrite(path);
    if (int error = rewrite.Open({}, mode))
        return error;
    if (int error = rewrite.Write(bytes))
        return error;
    return rewrite.Commit();
}
