#pragma once
// The document's file on disk: read whole, replaced atomically, its modification time.

#include <cstdint>
#include <string>
#include <string_view>

// Reads the whole file `fd` from its start into `bytes`. Returns 0 or the errno of the failure.
int ReadWholeFile(int fd, std::string& bytes);

// The file's modification time in nanoseconds, or 0 when it cannot be read.
std::int64_t FileDateOf(const std::string& path);

bool FileExists(const std::string& path);

// Replaces the content of `path` by `bytes` so that the file is never half-written: a failure
// leaves the old file as it was. A new file gets the permissions the process creates files
// with; an existing one keeps its own (and its owner and group where the process may set them).
// A link keeps being a link: the file it names is rewritten. Returns 0 or
// the errno of the failure; `creating` tells whether it happened before any byte was written.
int ReplaceFileContents(const std::string& path, std::string_view bytes, bool* creating = nullptr);
