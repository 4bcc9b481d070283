#pragma once
// Commits many file rewrites with one wait for the disk instead of one per file. Each rewrite
// added is complete: its data is written and on its way to the disk. Commit then waits for
// every file's data, puts each file in place (FileRewrite::Install: a backup link, the rename)
// and flushes each folder touched once. Every file still only ever shows its old or its new
// content in full; a file whose step fails keeps its original byte for byte, and the others go
// ahead. Nothing is left behind by a rewrite that is abandoned.
//
// The batch is bounded (files and bytes) so that pending rewrites never pile up: Full says
// when the caller should commit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileRewrite.h"

class RewriteBatch {
public:
    static constexpr std::size_t kMostFiles = 128;  // each holds a descriptor open
    static constexpr std::uint64_t kMostBytes = 64u << 20;

    // At most kMostFiles, and no more than the process's limit of open descriptors leaves room
    // for beside the rest of the program (the folders being walked, the file being read).
    static std::size_t FilesForDescriptorLimit();

    explicit RewriteBatch(std::size_t mostFiles = FilesForDescriptorLimit(), std::uint64_t mostBytes = kMostBytes);
    ~RewriteBatch();  // abandons what was not committed
    RewriteBatch(const RewriteBatch&) = delete;
    RewriteBatch& operator=(const RewriteBatch&) = delete;

    // Takes a rewrite whose content is complete, to be put in place with `backupPath` (as in
    // FileRewrite::Commit); without `keepBackup` the backup is removed once the new content is
    // in place. Returns 0, or the errno of finishing its writing: the rewrite is then abandoned
    // and left with the caller (its FailedStep tells the step).
    int Add(std::unique_ptr<FileRewrite>& rewrite, std::string backupPath, bool keepBackup = true);
    bool Full() const { return pending.size() >= mostFiles || bytes >= mostBytes; }
    bool Empty() const { return pending.empty(); }
    std::size_t Count() const { return pending.size(); }

    // Commits every pending rewrite, then tells `done` about each in the order added: its
    // index, the rewrite (its Target and, on failure, its FailedStep) and 0 or the errno.
    using Done = std::function<void(std::size_t index, const FileRewrite& rewrite, int error)>;
    void Commit(const Done& done);
    // Removes every pending temporary file; the originals stay as they are.
    void Abandon();

private:
    struct Pending {
        std::unique_ptr<FileRewrite> rewrite;
        std::string backupPath;
        bool keepBackup;
    };
    std::vector<Pending> pending;
    std::uint64_t bytes = 0;
    std::size_t mostFiles;
    std::uint64_t mostBytes;
};
