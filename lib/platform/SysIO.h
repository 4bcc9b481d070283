#pragma once
// Thin wrappers over read() and write() that finish the job across short transfers and
// interrupted calls.

#include <cstddef>
#include <sys/types.h>

// Reads until `size` bytes or the end of the file; -1 on a read error (errno set).
ssize_t ReadFully(int fd, void* buffer, std::size_t size);

// Writes all `size` bytes; false on a write error (errno set).
bool WriteFully(int fd, const void* buffer, std::size_t size);

// Opens a file for reading without waiting for a writer when it is a fifo; the descriptor then
// reads as usual (blocking). -1 on failure (errno set).
int OpenForReading(const char* path);
