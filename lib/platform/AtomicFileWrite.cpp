/*
 * Writes a block of bytes to a uniquely named temporary file beside the target, syncs it and
 * renames it into place. One error variable carries the first failure through the steps: once it
 * is set, later steps are skipped, the descriptor is still closed and the temporary file is
 * unlinked. The test hook sits in one function-local static and is asked before each step through
 * Injected.
 */
#include "platform/AtomicFileWrite.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FullPath.h"
#include "platform/SysIO.h"

namespace {

constexpr std::size_t kBlockSize = 16384;

AtomicWriteFault& Fault()
{
    static AtomicWriteFault fault;
    return fault;
}

int Injected(AtomicWriteStep step, std::size_t written)
{
    return Fault() ? Fault()(step, written) : 0;
}

int WriteAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (int injected = Injected(AtomicWriteStep::Write, done))
            return injected;
        // 40000 bytes go out as 16384, 16384 and 7232; a short write only moves the start of the
        // next block.
        std::size_t block = std::min(kBlockSize, bytes.size() - done);
        ssize_t n = RetryInterrupted([&] { return write(fd, bytes.data() + done, block); });
        if (n < 0)
            return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

void SetAtomicWriteFault(AtomicWriteFault fault) { Fault() = std::move(fault); }

int WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode)
{
    // Same folder as the target, because rename cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    int fd = -1;
    int error = Injected(AtomicWriteStep::Create, 0);
    if (!error) {
        fd = mkostemp(temp.data(), O_CLOEXEC);  // created 0600: nobody reads it half-written
        if (fd < 0)
            error = errno;
    }
    if (error)
        return error;
    error = WriteAll(fd, bytes);
    if (!error && fchmod(fd, mode) != 0)
        error = errno;
    if (!error)
        error = Injected(AtomicWriteStep::Sync, bytes.size());
    if (!error && fsync(fd) != 0)
        error = errno;
    // Closed even after a failure, but an earlier errno is kept.
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error)
        error = Injected(AtomicWriteStep::Rename, bytes.size());
    if (!error && rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temp.c_str());
        return error;
    }
    // Make the rename itself durable; the new content is in place whatever this answers.
    int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return 0;
}
