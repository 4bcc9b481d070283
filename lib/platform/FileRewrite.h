#pragma once
// Rewrites a file so that its name only ever shows the old or the new content in full. The new
// bytes are streamed into a temporary file in the same folder, which is then committed (flushed
// to disk, given the original's permission bits and, where the process may set them, its owner
// and group, renamed over the original, the folder flushed) or abandoned (removed). A failure at
// any step leaves the original byte for byte as it was.
//
// A name that is a symbolic link keeps the link: its target is rewritten, and the temporary file
// lies beside the target.
//
// The temporary file is created exclusively and without following links. It is either given a
// fixed name (a leftover of that name that is a regular file of this user is taken for a stale
// temporary file of ours and removed first; anything else of that name makes the creation fail
// with EEXIST) or a fresh unique name.
//
// Nothing is created before Open: a caller that may have nothing to write opens lazily, at its
// first byte.
//
// A backup, when asked for, is a hard link to the original made before the rename, so that the
// original name never disappears. Only where the file system has no hard links is the original
// renamed to the backup name first (never over an existing file).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

enum class RewriteStep { Create, Write, Read, Sync, Close, Backup, Rename };

class FileRewrite {
public:
    // `path` names the file to be replaced; it need not exist yet.
    explicit FileRewrite(std::string path);
    ~FileRewrite();  // abandons a rewrite that was not committed
    FileRewrite(const FileRewrite&) = delete;
    FileRewrite& operator=(const FileRewrite&) = delete;

    // The file whose content is replaced: `path`, or the end of the chain of links it names.
    const std::string& Target() const { return target; }
    // The temporary file, once Open has named it.
    const std::string& TempPath() const { return tempPath; }

    // Creates the temporary file, named `fixedName` in the target's folder, or uniquely when
    // `fixedName` is empty. `newFileMode` is the mode given to a file that did not exist.
    // Returns 0 or the errno (step Create).
    int Open(const std::string& fixedName = {}, mode_t newFileMode = 0600);
    // As Open with a fixed name (checked and cleared of a stale file of ours the same way), but
    // the temporary file has no name in the folder until it is put in place, where the file
    // system allows it (Unnamed tells; else it is named at once): a process killed before then
    // leaves nothing behind, and several such rewrites in one folder can wait side by side for
    // a common commit (RewriteBatch). Returns 0 or the errno (step Create).
    int OpenUnnamed(const std::string& fixedName, mode_t newFileMode = 0600);
    bool Unnamed() const { return unnamed; }
    bool IsOpen() const { return fd >= 0; }
    int Descriptor() const { return fd; }

    // Appends bytes (buffered). Returns 0 or the errno (step Write).
    int Write(const void* data, std::size_t size);
    int Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Appends `size` bytes of the open file `from`, starting at `offset`; fewer when that file
    // ends sooner (`copied` tells how many). Returns 0 or the errno (step Read or Write).
    int CopyFrom(int from, std::uint64_t offset, std::uint64_t size, std::uint64_t* copied = nullptr);

    // Puts the new content in place. With a `backupPath`, the original stays there as a backup
    // (a file that does not exist yet gets none). Returns 0 or the errno of the failed step
    // (FailedStep); on failure the original is untouched, no backup made by this call remains
    // and the temporary file is removed.
    int Commit(const std::string& backupPath = {});
    // Removes the temporary file.
    void Abandon();

    // Commit in three steps, for committing several rewrites with one wait for the disk:
    // FinishWriting writes out what is buffered, gives the permission bits and owner and starts
    // the write-back; SyncData waits until the data is on disk; Install puts the new content in
    // place as Commit does, but leaves flushing the folders to the caller. Each returns 0 or the
    // errno of the failed step, and abandons the rewrite on failure.
    int FinishWriting();
    int SyncData();
    int Install(const std::string& backupPath);
    // The bytes written so far.
    std::uint64_t Size() const { return written + used; }

    RewriteStep FailedStep() const { return failedStep; }

private:
    int Fail(RewriteStep step, int error);
    int FlushBuffer();
    int MakeBackup(const std::string& backupPath, bool& renamedAway);
    int PrepareOpen(mode_t newFileMode);
    int ClearFixedName(const std::string& name);
    int GiveName();

    std::string path;
    std::string target;
    std::string tempPath;
    std::vector<char> buffer;
    std::size_t used = 0;
    std::uint64_t written = 0;
    int fd = -1;
    bool unnamed = false;    // the temporary file has no name yet (tempPath is the name it will get)
    bool targetExisted = false;
    struct stat original {};  // the target's status when Open ran
    RewriteStep failedStep = RewriteStep::Create;
};

// Writes a whole content with FileRewrite (unique temporary name). `mode` is used when the file
// does not exist yet. Returns 0 or the errno of the failed step.
int WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// The end of the chain of symbolic links that starts at `path` (`path` itself when it is none);
// it need not exist. A chain that loops or is too long gives `path` unchanged.
std::string ResolveLinks(const std::string& path);

// Flushes a folder's entries to disk (after a rename in it). Failures are not reported.
void SyncFolderOf(const std::string& path);
void SyncFolder(const std::string& folder);

// A seam for tests: called before each step (before each block of the Write step, with the
// bytes written so far); a non-zero result makes that step fail with that errno. An empty
// function removes the hook.
using RewriteFault = std::function<int(RewriteStep step, std::uint64_t written)>;
void SetRewriteFault(RewriteFault fault);
