#pragma once
// Replaces a file so that a reader only ever sees the old or the new content: the bytes go to
// a temporary file in the same folder, are flushed to disk, and the temporary file is renamed
// over the old one. Any failure removes the temporary file and leaves the old file untouched.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

enum class AtomicWriteStep { Create, Write, Sync, Rename };

// Returns 0, or the errno of the step that failed.
int WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// A seam for tests: called before each step (before each block of the Write step, with the
// bytes written so far); a non-zero result makes that step fail with that errno. An empty
// function removes the hook.
using AtomicWriteFault = std::function<int(AtomicWriteStep step, std::size_t written)>;
void SetAtomicWriteFault(AtomicWriteFault fault);
