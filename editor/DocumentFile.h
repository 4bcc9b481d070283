#pragma once
// The document's file on disk: read whole, replaced atomically, its modification time.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileRewrite.h"

// Reads the whole file `fd` from its start into `bytes`. Returns 0 or the errno of the failure.
int ReadWholeFile(int fd, std::string& bytes);

// The file's modification time in nanoseconds, or 0 when it cannot be read.
std::int64_t FileDateOf(const std::string& path);

bool FileExists(const std::string& path);

// The new content of a document's file, written piece by piece into a temporary file beside
// it and put in place by Commit, so that the file is never half-written: a failure leaves the old
// file as it was. A new file gets the permissions the process creates files with; an existing
// one keeps its own (and its owner and group where the process may set them). A link keeps
// being a link: the file it names is rewritten. Nothing is created before the first Write or
// Commit; a replacement that is not committed leaves no trace.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path) : rewrite(path) {}

    // Each returns 0 or the errno of the failure.
    int Write(std::string_view bytes);
    int Commit();
    // Whether the failure came before any byte was written (the file could not be created).
    bool FailedAtCreation() const { return failedAtCreation; }

private:
    int Open();
    FileRewrite rewrite;
    bool failedAtCreation = false;
};
