/*
 * Writes in a loop until nothing is left, and opens descriptors that close on exec and do not
 * block.
 */
#include "platform/SysIO.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool WriteFully(int fd, const void* buffer, std::size_t size)
{
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = RetryInterrupted([&] { return write(fd, p, size); });
        if (n < 0)
            return false;
        // A write that takes nothing sets no errno; EIO fills in, and the loop cannot spin
        // forever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int OpenForReading(const char* path)
{
    return open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int OpenForReadingAt(int directoryFd, const char* name)
{
    return openat(directoryFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}
