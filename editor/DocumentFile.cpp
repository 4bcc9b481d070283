/*
 * Reads a document's file whole, looks up its modification time, and passes new content to a
 * FileRewrite that the first Write or Commit opens. The reader and the replacement report failures
 * as errno values, while the two stat helpers answer 0 or false.
 */
#include "DocumentFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

int ReadWholeFile(int fd, std::string& bytes)
{
    bytes.clear();
    struct stat st {};
    // The size only spares reallocations; the loop below reads until end of file.
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    if (lseek(fd, 0, SEEK_SET) < 0)
        return errno;
    char block[65536];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

std::int64_t FileDateOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

int FileReplacement::Open()
{
    if (rewrite.IsOpen())
        return 0;
    // The umask can be read only by setting it; a mask of 022 gives mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    int error = rewrite.Open({}, 0666 & ~mask);
    failedAtCreation = error != 0;
    return error;
}

int FileReplacement::Write(std::string_view bytes)
{
    if (int error = Open())
        return error;
    return rewrite.Write(bytes);
}

int FileReplacement::Commit()
{
    if (int error = Open())
        return error;
    return rewrite.Commit();
}
