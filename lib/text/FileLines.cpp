/*
 * Finds out which line end a file uses, and fetches one whole line from a given offset. Both
 * functions read blocks with pread, which leaves the descriptor's file position alone, and keep
 * their own offset, advanced by whole characters. Text of one byte per character is searched with
 * memchr; text of two bytes is walked character by character through its low bytes.
 */
#include "text/FileLines.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Reads up to `size` bytes at `offset`; -1 on failure (errno set).
ssize_t ReadAt(int fd, char* data, std::size_t size, std::uint64_t offset)
{
    // Only a read interrupted by a signal is repeated. A short count is returned as it is, so
    // callers advance by what they got.
    for (;;) {
        ssize_t got = pread(fd, data, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// A line feed is 0A 00 in little-endian text and 00 0A in big-endian, so `low` is 0 or 1. Without
// the Unicode flag, byte order has no effect.
struct Characters {
    std::size_t width;  // bytes per character
    std::size_t low;    // the low byte's place in a character
    explicit Characters(TextFormat format)
        : width((format & tf::Unicode) ? 2 : 1), low((format & tf::Unicode) && (format & tf::BigEndian) ? 1 : 0)
    {
    }
};

}  // namespace

// The first line feed decides, together with the character before it. "\r" is the answer only if
// no feed turns up before reading stops; an empty file, or one that fails at the first read, gives
// "\n".
std::string FirstLineEnd(int fd, TextFormat format)
{
    const Characters characters(format);
    std::vector<char> block(kBlockSize);
    std::uint64_t offset = 0;
    bool returnBefore = false;  // the character before the current one is a carriage return
    bool anyReturn = false;
    for (;;) {
        ssize_t got = ReadAt(fd, block.data(), block.size(), offset);
        if (got <= 0)
            break;
        const std::size_t count = static_cast<std::size_t>(got) / characters.width;
        if (characters.width == 1) {
            if (const void* feed = std::memchr(block.data(), '\n', count)) {
                std::size_t at = static_cast<std::size_t>(static_cast<const char*>(feed) - block.data());
                // A feed that opens a block has its predecessor in the block before, which
                // `returnBefore` remembers.
                bool afterReturn = at > 0 ? block[at - 1] == '\r' : returnBefore;
                return afterReturn ? "\r\n" : "\n";
            }
            anyReturn = anyReturn || std::memchr(block.data(), '\r', count);
            returnBefore = block[count - 1] == '\r';
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const char c = block[i * 2 + characters.low];
                if (c == '\n')
                    return returnBefore ? "\r\n" : "\n";
                returnBefore = c == '\r';
                anyReturn = anyReturn || returnBefore;
            }
        }
        if (count * characters.width < static_cast<std::size_t>(got) || count == 0)
            break;  // an odd last byte
        offset += count * characters.width;
    }
    return anyReturn ? "\r" : "\n";
}

WholeLine ReadWholeLine(int fd, std::uint64_t offset, TextFormat format, std::size_t maxLength, std::string& out)
{
    const Characters characters(format);
    std::vector<char> block(kBlockSize);
    out.clear();
    for (;;) {
        ssize_t got = ReadAt(fd, block.data(), block.size(), offset);
        if (got < 0)
            return WholeLine::Failed;
        const std::size_t count = static_cast<std::size_t>(got) / characters.width;
        std::size_t taken = 0;
        bool ended = false;
        if (characters.width == 1) {
            const void* feed = std::memchr(block.data(), '\n', count);
            taken = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - block.data()) : count;
            ended = feed != nullptr;
            // Checked before appending, so `out` never exceeds `maxLength`. Trailing carriage
            // returns still count here: with a limit of 5, "hello\r\n" is too long.
            if (out.size() + taken > maxLength) {
                out.clear();
                return WholeLine::TooLong;
            }
            out.append(block.data(), taken);
        } else {
            for (; taken < count; ++taken) {
                const char c = block[taken * 2 + characters.low];
                // The feed is looked for before the length, so a line of exactly `maxLength`
                // characters is accepted.
                if (c == '\n') {
                    ended = true;
                    break;
                }
                if (out.size() == maxLength) {
                    out.clear();
                    return WholeLine::TooLong;
                }
                out += c;
            }
        }
        if (ended) {
            // Waits until the line is complete, since the returns may have come with an earlier
            // block. All of them go: "ab\r\r\n" gives "ab".
            while (!out.empty() && out.back() == '\r')
                out.pop_back();
            return WholeLine::Read;
        }
        // A last line without a feed counts as read, and so does an empty one when `offset` is at
        // the end of the file.
        if (count == 0 || count * characters.width < static_cast<std::size_t>(got))
            return WholeLine::Read;  // the end of the file
        offset += count * characters.width;
    }
}
