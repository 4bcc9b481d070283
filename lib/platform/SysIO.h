#pragma once
// Small helpers over the system's file calls.

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

// Makes a system call again while it fails because a signal interrupted it (-1 with EINTR);
// returns its last result, errno set as the call left it.
template <typename Call>
auto RetryInterrupted(Call call) -> decltype(call())
{
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

// Writes all `size` bytes; false on a write error (errno set).
bool WriteFully(int fd, const void* buffer, std::size_t size);

// Opens a file for reading without ever waiting: a fifo or a device is opened and read
// without blocking (a read with nothing to give fails), a regular file reads as usual.
// -1 on failure (errno set).
int OpenForReading(const char* path);
// The same for `name` in the directory open as `directoryFd` (AT_FDCWD: the current one).
int OpenForReadingAt(int directoryFd, const char* name);
