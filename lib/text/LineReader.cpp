#include "text/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/SysIO.h"
#include "simd/LineFeedMask.h"
#include "simd/LineFeedScan.h"
#include "text/LineWriter.h"

// The unread part of the file is kept contiguous in one buffer: a line is found with memchr and
// handed out in place; only the tail of a line that runs past the data read so far is moved to
// the front before the next block is read behind it.

namespace {

constexpr std::size_t kLongestReturnRun = 64 * 1024;
// Bytes kept free behind the data, so that a 16-byte load that begins inside it stays inside
// the buffer.
constexpr std::size_t kPadding = 16;

// Set bits of a 16-bit mask (without relying on a population-count instruction).
unsigned BitCount16(unsigned x)
{
    x = x - ((x >> 1) & 0x5555);
    x = (x & 0x3333) + ((x >> 2) & 0x3333);
    x = (x + (x >> 4)) & 0x0F0F;
    return (x + (x >> 8)) & 0x1F;
}

}  // namespace

void LineReader::Reset()
{
    pos = end = 0;
    firstBlock = true;
    atEnd = failed = false;
    readError = 0;
    candidate = SIZE_MAX;
    fileOffset = -1;
    bufferOffset = 0;
    lastLength = 0;
    lastCut = false;
    lastSpan = LineSpan();
    terminatedAt = SIZE_MAX;
}

void LineReader::Init(int fd, TextFormat lineFormat)
{
    format = lineFormat;
    if (AtFileStart(fd))
        Reset();
}

void LineReader::Release()
{
    std::vector<char>().swap(buffer);
    Reset();
}

// Moves the unread bytes to the front and reads the next block behind them, making room for at
// least `need` bytes of unread data.
LineReader::Fill LineReader::Refill(int fd, std::size_t need)
{
    candidate = SIZE_MAX;
    std::size_t unread = end - pos;
    std::size_t capacity = std::max(need, unread) + blockSize + 1 + kPadding;
    bufferOffset += pos;
    if (pos > 0 && unread > 0)
        std::memmove(buffer.data(), buffer.data() + pos, unread);
    pos = 0;
    end = unread;
    if (buffer.size() < capacity)
        buffer.resize(capacity);
    std::size_t room = std::min(blockSize, buffer.size() - 1 - kPadding - end);
    if (readFault) {
        if (int error = readFault(bufferOffset + end)) {
            failed = true;
            readError = error;
            return Fill::Failed;
        }
    }
    ssize_t got = RetryInterrupted([&] {
        return fileOffset < 0 ? read(fd, buffer.data() + end, room) : pread(fd, buffer.data() + end, room, static_cast<off_t>(fileOffset));
    });
    if (got < 0) {
        failed = true;
        readError = errno;
        return Fill::Failed;
    }
    if (fileOffset >= 0)
        fileOffset += got;
    if (got == 0) {
        atEnd = true;
        return Fill::End;
    }
    end += static_cast<std::size_t>(got);
    SkipByteOrderMark();
    return Fill::Data;
}

// A byte order mark is not part of the first line. Nothing has been handed out yet, so the mark
// still stands at the front of the buffer.
void LineReader::SkipByteOrderMark()
{
    if (!firstBlock)
        return;
    std::size_t mark = ((format & tf::Utf8) && (format & tf::Bom)) ? 3 : ((format & tf::Unicode) && (format & tf::Bom)) ? 2 : 0;
    if (end < mark)
        return;
    firstBlock = false;
    if (mark == 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0)
        pos = 3;
    else if (mark == 2)
        pos = 2;
}

void LineReader::Adopt(TextFormat lineFormat, std::vector<char>& block, std::size_t size, bool wholeFile)
{
    format = lineFormat;
    Reset();
    buffer.swap(block);
    std::size_t capacity = size + blockSize + 1 + kPadding;
    if (buffer.size() < capacity)
        buffer.resize(capacity);
    end = size;
    SkipByteOrderMark();
    // The caller read the prefix without moving the file position: go on reading behind it.
    fileOffset = static_cast<std::int64_t>(size);
    atEnd = wholeFile;
}

std::size_t LineReader::FindLineFeed(std::size_t units, int width) const
{
    if (units == 0)
        return 0;
    if (width == 1) {
        const void* hit = std::memchr(buffer.data() + pos, '\n', units);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - (buffer.data() + pos)) : units;
    }
    for (std::size_t i = 0; i < units; ++i)
        if (Low(i, width) == '\n')
            return i;
    return units;
}

char* LineReader::Emit(char* dest, std::size_t content, std::size_t consumed, int width, bool cut)
{
    lastLength = content;
    lastSpan.continuesCut = lastCut;
    lastCut = cut;
    lastSpan.offset = bufferOffset + pos;
    lastStart = pos;
    terminatedAt = SIZE_MAX;
    char* line;
    if (width == 1) {
        line = buffer.data() + pos;
        // The terminator goes on the line end, the dropped byte, or the spare byte after the data.
        if (pos + content < end) {
            terminatedAt = pos + content;
            terminatedByte = line[content];
        }
        line[content] = '\0';
    } else {
        for (std::size_t i = 0; i < content; ++i)
            dest[i] = static_cast<char>(Low(i, width));
        dest[content] = '\0';
        line = dest;
    }
    std::size_t next = std::min(end, pos + consumed * width);
    lastSpan.size = next - pos;
    pos = next;
    return line;
}

char* LineReader::EmitLine(char* dest, std::size_t lineFeed, int width)
{
    std::size_t content = lineFeed;
    while (content > 0 && Low(content - 1, width) == '\r')
        --content;
    return Emit(dest, content, lineFeed + 1, width);
}

char* LineReader::NextLine(char* dest, int maxLength, int fd, int width)
{
    if (maxLength < 1 || failed)
        return nullptr;
    lowIndex = (width == 2 && (format & tf::BigEndian)) ? 1 : 0;
    const std::size_t limit = static_cast<std::size_t>(maxLength) - 1;
    for (;;) {
        std::size_t units = (end - pos) / width;
        std::size_t window = std::min(units, limit + 1);
        std::size_t lineFeed = FindLineFeed(window, width);
        if (lineFeed < window)
            return EmitLine(dest, lineFeed, width);

        if (units > limit) {
            // The line has at least `limit` characters. Carriage returns right after them may
            // still belong to its line end.
            std::size_t k = limit;
            while (k < units && Low(k, width) == '\r')
                ++k;
            if (k < units) {
                if (Low(k, width) == '\n')
                    return EmitLine(dest, k, width);
                return Emit(dest, limit, limit + 1, width, true);  // the byte after the cut is dropped
            }
            // A run of carriage returns that never ends in a line feed is not followed forever.
            bool runTooLong = k - limit > kLongestReturnRun;
            if (!atEnd && !runTooLong && Refill(fd, (units + 1) * width) == Fill::Data)
                continue;
            if (failed)
                return nullptr;
            return Emit(dest, limit, limit + 1, width, true);
        }

        if (atEnd) {
            if (units == 0) {
                pos = end;  // an odd byte at the end of a 16-bit file is no character
                return nullptr;
            }
            return Emit(dest, units, units, width);
        }
        if (Refill(fd, (limit + 2) * width) == Fill::Failed)
            return nullptr;
    }
}

// Passes over whole lines in which `finder` sees no possible match, at most `maxLines` of them,
// without handing them out one by one. It stops before a line that holds a candidate, before a
// line longer than the line limit (those are cut by NextLine; with `passLongLines`, only one
// that holds a candidate or that the buffer cannot hold whole) and at the end of the file.
std::size_t LineReader::SkipLines(int maxLength, std::size_t maxLines, CandidateFinder finder, void* context, int fd,
                                  bool passLongLines)
{
    if (maxLength < 1 || failed)
        return 0;
    const std::size_t limit = static_cast<std::size_t>(maxLength) - 1;
    std::size_t skipped = 0;
    while (skipped < maxLines) {
        if (candidate == SIZE_MAX || candidate < pos) {
            std::size_t offset = finder(context, buffer.data() + pos, end - pos);
            candidate = pos + std::min(offset, end - pos);
        }
        // Whole lines that end before the candidate.
        const char* base = buffer.data();
        std::size_t lineStart = pos;
        std::size_t i = pos;
        bool stopped = false;
        if (passLongLines && maxLines - skipped > candidate - pos) {
            // Fewer bytes than lines still wanted: the count cannot reach the last line wanted,
            // and the lines need no check of their lengths.
            const void* feed = candidate > pos ? memrchr(base + pos, '\n', candidate - pos) : nullptr;
            if (feed) {
                lineStart = static_cast<std::size_t>(static_cast<const char*>(feed) - base) + 1;
                skipped += CountLineFeeds(base + pos, lineStart - pos);
            }
            // Only the unfinished line at the end is held back whole; a long one is cut.
            i = candidate;
            stopped = candidate == end && end - lineStart > limit;
        }
        while (i < candidate && !stopped) {
            // Whole blocks of short lines are counted at once; the byte-exact count below takes
            // over where a block may hold a long line or the last line wanted, and at the end.
            ShortLineRun run = CountShortLines(base, i, candidate, lineStart, limit, maxLines - skipped);
            skipped += run.lines;
            lineStart = run.lineStart;
            i = run.end;
            if (i >= candidate) {
                stopped = i - lineStart > limit;  // a line longer than the limit: NextLine cuts it
                break;
            }
            unsigned mask = LineFeedMask16(base + i);
            if (candidate - i < 16)
                mask &= (1u << (candidate - i)) - 1;
            if (mask) {
                // Only the first line end of 16 bytes can close a line that is too long; when the
                // batch does not end here either, all of them are taken at once.
                std::size_t first = i + static_cast<std::size_t>(__builtin_ctz(mask));
                auto feeds = static_cast<std::size_t>(BitCount16(mask));
                if (first - lineStart <= limit && skipped + feeds < maxLines) {
                    skipped += feeds;
                    lineStart = i + static_cast<std::size_t>(31 - __builtin_clz(mask)) + 1;
                    mask = 0;
                }
            }
            while (mask) {
                std::size_t feed = i + static_cast<std::size_t>(__builtin_ctz(mask));
                mask &= mask - 1;
                if (feed - lineStart > limit) {
                    stopped = true;
                    break;
                }
                lineStart = feed + 1;
                if (++skipped == maxLines) {
                    stopped = true;
                    break;
                }
            }
            i += 16;
            if (!stopped && i - lineStart > limit)
                stopped = true;  // a line longer than the limit: NextLine cuts it
        }
        pos = lineStart;
        lastLength = 0;
        lastCut = false;
        lastSpan = LineSpan();
        terminatedAt = SIZE_MAX;
        if (stopped || candidate < end || atEnd)
            break;
        // No candidate in the data read: the rest of it is one unfinished line.
        if (Refill(fd, (end - pos) + limit + 2) != Fill::Data)
            break;
    }
    return skipped;
}


void LineReader::LastLineBytes(std::string& out) const
{
    out.assign(buffer.data() + lastStart, lastSpan.size);
    if (terminatedAt != SIZE_MAX && terminatedAt - lastStart < out.size())
        out[terminatedAt - lastStart] = terminatedByte;
}
