#pragma once
// Rewrites a file so that its name only ever shows the old or the new content in full. The new
// bytes are streamed into a temporary file in the same folder, which is then committed (flushed
// to disk, given the original's permission bits and, where the process may set them, its owner
// and group, renamed over the original, the folder flushed) or abandoned (removed). A failure at
// any step leaves the original byte for byte as it was.
//
// A name that is a symbolic link keeps the link: its target is rewritten, and the temporary file
// lies beside the target. A link is followed only when it belongs to the user running the
// process or to the owner of its target (the rule the kernel applies in sticky folders).
//
// The temporary file never has a name another rewrite could take or delete: it is created
// without a name where the file system allows it and named only at the last step, or created
// exclusively under a fresh unique name of the given pattern; either way it holds an advisory
// lock while it is ours, so that a clean-up of stale temporary files (RemoveStaleTemporary)
// passes it over.
//
// The file rewritten is the file that was read: with SetSource, Open refuses a name that leads
// elsewhere (step Verify), and just before the rename the name must still lead to that file,
// unchanged since it was read (size, modification and change time); otherwise the new content
// is dropped and the original left as it now is.
//
// The new file gets the original's permission bits, owner and group and extended attributes
// (ACLs included). Where the owner or group cannot be kept, or an attribute not copied, the
// rewrite is refused (steps Owner, Attributes) and the original stays as it is.
//
// Nothing is created before Open: a caller that may have nothing to write opens lazily, at its
// first byte.
//
// A backup, when asked for, is a hard link to the original made before the rename, or a copy
// with the original's attributes and times where a link cannot be made. The original's name
// never disappears and never shows a half-written file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The steps of a rewrite, as told by FailedStep and to the test seam. Link: the name is a
// symbolic link the rewrite may not follow. Verify: the name no longer leads to the file that
// was read, or that file changed. Name: the temporary file is given its name.
enum class RewriteStep { Create, Write, Read, Sync, Close, Backup, Rename, Link, Verify, Owner, Attributes, Name };

// The pattern of this program's temporary files: the prefix and six characters.
inline constexpr char kTempPrefix[] = "_MB__vv_.";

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
    // The last name the temporary file had, also after the rewrite failed (for messages).
    const std::string& NameGiven() const { return nameGiven; }

    // The status of the open file whose content is being rewritten (fstat of the descriptor it
    // was read from): Open and the commit check that the name still leads to it, unchanged.
    void SetSource(const struct stat& read);

    // Creates the temporary file in the target's folder, named `prefix` and six unique
    // characters, or the target's name, '.' and six when `prefix` is empty. `newFileMode` is the
    // mode given to a file that did not exist. Returns 0 or the errno (FailedStep tells the step:
    // Create, Link, Verify, Owner or Attributes).
    int Open(const std::string& prefix = {}, mode_t newFileMode = 0600);
    // As Open, but the temporary file has no name in the folder until it is put in place, where
    // the file system allows it (Unnamed tells; else it is named at once): a process killed
    // before then leaves nothing behind, and several such rewrites in one folder can wait side
    // by side for a common commit (RewriteBatch).
    int OpenUnnamed(const std::string& prefix, mode_t newFileMode = 0600);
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
    // (a file that does not exist yet gets none; an existing file of that name is never
    // replaced). Returns 0 or the errno of the failed step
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
    int MakeBackup(const std::string& backupPath);
    int PrepareOpen(mode_t newFileMode);
    int TakeOver(int created);
    int GiveName();
    bool StillTheSource(bool checkChangeTime) const;

    std::string path;
    std::string target;
    std::string tempPath;
    std::vector<char> buffer;
    std::size_t used = 0;
    std::uint64_t written = 0;
    int fd = -1;
    std::string nameGiven;
    std::string prefix;      // of the temporary file's name
    bool unnamed = false;    // the temporary file has no name yet
    bool targetExisted = false;
    bool sourceKnown = false;
    struct stat original {};  // the target's status when Open ran (the source's, when given)
    RewriteStep failedStep = RewriteStep::Create;
};

// Writes a whole content with FileRewrite (unique temporary name). `mode` is used when the file
// does not exist yet. Returns 0 or the errno of the failed step.
int WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// The end of the chain of symbolic links that starts at `path` (`path` itself when it is none);
// it need not exist. A chain that loops or is too long gives `path` unchanged.
std::string ResolveLinks(const std::string& path);

// The end of the chain of symbolic links that starts at `path`, where every link of the chain
// belongs to this process's user or to the owner of the chain's end; else an empty string.
std::string ResolveTrustedLinks(const std::string& path);

// Removes `path` when it is a stale temporary file of this program: a regular file of this user,
// not a link, that no running rewrite holds (its lock is free). True when it was removed.
bool RemoveStaleTemporary(const std::string& path);
// Whether `name` (without folder) has the pattern of our temporary files, or is the fixed name
// that earlier versions used.
bool IsTemporaryName(const std::string& name);
inline constexpr char kOldTempName[] = "_MB__vv_._0_";

// A copy of `from` as `to` (which must not exist), with the original's permission bits, owner
// and group where they can be kept, extended attributes and times, flushed to disk. Returns 0 or
// the errno; on failure nothing of `to` remains.
int CopyFileWhole(const std::string& from, const std::string& to);

// Flushes a folder's entries to disk (after a rename in it). Failures are not reported.
void SyncFolderOf(const std::string& path);
void SyncFolder(const std::string& folder);

// A seam for tests: called before each step (before each block of the Write step, with the
// bytes written so far; Name before the temporary file is named; Backup and Rename before the
// checks that precede them, so that a test can change the file exactly there); a non-zero
// result makes that step fail with that errno. An empty function removes the hook.
using RewriteFault = std::function<int(RewriteStep step, std::uint64_t written)>;
void SetRewriteFault(RewriteFault fault);
