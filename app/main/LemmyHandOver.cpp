/*
 * Fetches a search text left in a numbered temporary file, deletes the file and splits the text at
 * its first line feed. On failure the user is told and the caller's result stays untouched.
 */
#include "main/LemmyHandOver.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "platform/RuntimePlaces.h"

namespace {

// Lemmy's texts are short: what it writes fits in this many bytes.
constexpr std::size_t kHandOverBytes = 520;

}  // namespace

std::string LemmyFilePath(long number)
{
    char name[32];
    std::snprintf(name, sizeof name, "sf_%ld", number);
    return TemporaryFolder() + "/" + name;
}

bool ReadLemmyFile(long number, LemmyText& out)
{
    std::string path = LemmyFilePath(number);
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. The checks below use
    // the descriptor, so they concern the very file that is read.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid())) {
        // The shared temporary folder is anyone's to write in: take only our own plain files.
        close(fd);
        fd = -1;
        errno = EACCES;
    }
    if (fd < 0) {
        ReportSysError("Could not open a temporary file containing the Lemmy search string (the file was \"%s\")",
                       path.c_str());
        return false;
    }
    char bytes[kHandOverBytes];
    std::size_t got = 0;
    ssize_t n = 0;
    // A read may return less than asked, so the loop runs until the buffer is full, the file ends
    // or an error comes. Bytes beyond 520 are ignored.
    while (got < sizeof bytes && (n = read(fd, bytes + got, sizeof bytes - got)) > 0)
        got += static_cast<std::size_t>(n);
    if (got == 0) {
        // An empty file sets no errno, so ENODATA stands in. The code is saved before close can
        // change it.
        int code = n < 0 ? errno : ENODATA;
        close(fd);
        ReportSysErrorCode(static_cast<unsigned>(code), "Cannot read temporary file containing Lemmy search expression");
        return false;
    }
    close(fd);
    unlink(path.c_str());

    std::string text(bytes, got);
    std::size_t lineFeed = text.find('\n');
    out.hasOptions = lineFeed != std::string::npos;
    // Without a line feed the position is npos and the whole text is taken. The text abc, line
    // feed, iw gives abc and the letters iw.
    out.searchText = text.substr(0, lineFeed);
    out.optionLetters = out.hasOptions ? text.substr(lineFeed + 1) : std::string();
    return true;
}
