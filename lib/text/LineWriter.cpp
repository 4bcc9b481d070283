/*
 * Gathers output in one block that goes to disk when it is full or flushed. Init only marks a new
 * file; the first line put after that flushes the old file, switches outFd and puts the byte order
 * mark in front. Until the next such mark, lines go to outFd, whatever descriptor the call passes.
 */
#include "text/LineWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "platform/SysIO.h"

namespace {

constexpr std::size_t kWriteBlockSize = 16384;

const char kAsciiFailure[] = "Ascii writer (qputs) could not write to disk";
const char kUnicodeFailure[] = "Unicode writer (uqputs) could not write to disk";

}  // namespace

bool AtFileStart(int fd)
{
    off_t position = lseek(fd, 0, SEEK_CUR);
    // A seek that fails for any reason other than ESPIPE does not count as a start.
    return position == 0 || (position < 0 && errno == ESPIPE);
}

const char* LineWriterFailure(TextFormat format)
{
    return (format & tf::Unicode) ? kUnicodeFailure : kAsciiFailure;
}

void LineWriter::Init(int fd, TextFormat lineFormat)
{
    if (buffer.empty())
        buffer.resize(kWriteBlockSize);
    if (AtFileStart(fd))
        newFile = true;
    if (lineFormat != 0)
        format = lineFormat;
}

bool LineWriter::WriteBlock(const char* failure)
{
    bool ok = WriteFully(outFd, buffer.data(), used);
    // Emptied even after a failure, so a later call does not write the lost block again.
    used = 0;
    if (!ok)
        ReportSysError("%s", failure);
    return ok;
}

// At the first write of a file: what is left of the previous file goes to that file, and
// the byte order mark of the format goes first.
bool LineWriter::BeginLine(int fd, const char* failure)
{
    if (buffer.empty())
        buffer.resize(kWriteBlockSize);
    if (!newFile)
        return true;
    // Has to come before outFd changes, or the old file's last bytes would land in the new one.
    Flush();
    outFd = fd;
    newFile = false;
    if ((format & tf::Utf8) && (format & tf::Bom))
        return Append("\xEF\xBB\xBF", 3, failure);
    if ((format & tf::Unicode) && (format & tf::Bom))
        return Append((format & tf::BigEndian) ? "\xFE\xFF" : "\xFF\xFE", 2, failure);
    return true;
}

bool LineWriter::Append(const char* data, std::size_t size, const char* failure)
{
    while (size > 0) {
        std::size_t n = std::min(size, buffer.size() - used);
        std::memcpy(buffer.data() + used, data, n);
        used += n;
        data += n;
        size -= n;
        // A full block is written at once, so each pass finds room. With 16380 bytes held, 10 more
        // fill the last 4, the block goes out, and 6 start the next.
        if (used == buffer.size() && !WriteBlock(failure))
            return false;
    }
    return true;
}

bool LineWriter::Flush()
{
    if (used == 0 || outFd < 0) {
        used = 0;
        return true;
    }
    bool ok = WriteFully(outFd, buffer.data(), used);
    used = 0;
    return ok;
}

void LineWriter::Release()
{
    Flush();
    std::vector<char>().swap(buffer);
    used = 0;
}

bool LineWriter::PutLine(const char* line, int fd)
{
    if (!BeginLine(fd, kAsciiFailure))
        return false;
    const char* lineEnd = (format & tf::Unix) ? "\n" : "\r\n";
    std::size_t lineEndSize = (format & tf::Unix) ? 1 : 2;
    for (;;) {
        const char* feed = std::strchr(line, '\n');
        std::size_t n = feed ? static_cast<std::size_t>(feed - line) : std::strlen(line);
        // Without Unix, "a\nb" becomes a CR LF b CR LF; "a\n" yields a second, empty line, as the
        // last piece gets a line end too.
        if (!Append(line, n, kAsciiFailure) || !Append(lineEnd, lineEndSize, kAsciiFailure))
            return false;
        if (!feed)
            return true;
        line = feed + 1;
    }
}

bool LineWriter::PutUnicodeLine(const char* line, int fd)
{
    if (!BeginLine(fd, kUnicodeFailure))
        return false;
    bool bigEndian = format & tf::BigEndian;
    char pair[2];
    auto put = [&](unsigned char c) {
        // 'A' is written as 00 41 in big-endian order and as 41 00 otherwise.
        pair[bigEndian ? 1 : 0] = static_cast<char>(c);
        pair[bigEndian ? 0 : 1] = 0;
        return Append(pair, 2, kUnicodeFailure);
    };
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p; ++p)
        if (!put(*p))
            return false;
    if (!(format & tf::Unix) && !put('\r'))
        return false;
    return put('\n');
}
