#pragma once
// A line reader: reads one text file at a time in blocks and hands out its lines as 8-bit
// strings of at most a given length; 16-bit files through the low-order byte of each character.
// Each seek owns one, so that searches never share a read position.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "text/TextFormat.h"

// Where the line last returned lies in its file: the offset of its first byte and the bytes
// it took there, its line end included (for a cut line: the byte dropped after it). A 16-bit
// line takes two bytes per character. `continuesCut` tells that the line before it was cut.
struct LineSpan {
    std::uint64_t offset = 0;
    std::size_t size = 0;
    bool continuesCut = false;
};

// Tells where in `size` bytes of text a match could begin: the offset of the first such byte,
// or `size` when there is none.
using CandidateFinder = std::size_t (*)(void* context, const char* data, std::size_t size);

// A seam for tests: called before each read with the file offset the read starts at; a
// non-zero result fails that read with that errno. An empty function reads normally.
using LineReadFault = std::function<int(std::uint64_t offset)>;

class LineReader {
public:
    static constexpr std::size_t kDefaultBlockSize = 128 * 1024;

    // Prepares the reader for `fd` in `format`. When `fd` stands at the start of its file, the
    // reader starts afresh.
    void Init(int fd, TextFormat format);
    // The same for a file whose first `size` bytes the caller has read already into `block`
    // without moving the file position (the format check's probe); `wholeFile` says that they
    // are all there is. The reader takes the block over instead of reading them again, and
    // leaves its own buffer in `block` in exchange.
    void Adopt(TextFormat format, std::vector<char>& block, std::size_t size, bool wholeFile);

    // The next line without its line end, 0-terminated, or null at the end of the file or on a
    // read error; `width` is 1 for 8-bit and UTF-8 files, 2 for 16-bit files. A line longer than
    // maxLength - 1 characters is cut: its first maxLength - 1 characters are one line, the one
    // after them is dropped, and the rest reads as a new line. An 8-bit line lies in the reader's
    // buffer, a 16-bit one in `dest` (maxLength bytes); it stays valid until the next call, and
    // the caller may change it in place.
    char* NextLine(char* dest, int maxLength, int fd, int width);

    // For 8-bit files: passes over up to `maxLines` whole lines in which `finder` sees no
    // possible match, instead of reading them one by one; returns how many. Lines longer than
    // maxLength - 1 are left to NextLine, unless `passLongLines` says that the caller need not
    // see those that cannot hold a match.
    std::size_t SkipLines(int maxLength, std::size_t maxLines, CandidateFinder finder, void* context, int fd,
                          bool passLongLines = false);

    // The bytes of the line last returned as they stand in the file, its line end included
    // (LastSpan), copied into `out` from the reader's buffer.
    void LastLineBytes(std::string& out) const;

    // Releases the buffer; it is allocated again on next use.
    void Release();

    TextFormat Format() const { return format; }
    std::size_t LastLength() const { return lastLength; }
    bool LastWasCut() const { return lastCut; }
    const LineSpan& LastSpan() const { return lastSpan; }
    // The errno of a read that failed since the reader last started a file, or 0. A failed read
    // ends the file: NextLine returns null from then on.
    int Error() const { return readError; }

    std::size_t blockSize = kDefaultBlockSize;  // tests shrink it to place block boundaries
    LineReadFault readFault;

private:
    enum class Fill { Data, End, Failed };
    void Reset();
    Fill Refill(int fd, std::size_t need);
    void SkipByteOrderMark();
    std::size_t FindLineFeed(std::size_t units, int width) const;
    unsigned char Low(std::size_t unit, int width) const
    {
        return static_cast<unsigned char>(buffer[pos + unit * width + lowIndex]);
    }
    char* Emit(char* dest, std::size_t content, std::size_t consumed, int width, bool cut = false);
    char* EmitLine(char* dest, std::size_t lineFeed, int width);

    TextFormat format = 0;
    std::vector<char> buffer;
    std::size_t pos = 0;
    std::size_t end = 0;
    bool firstBlock = true;
    bool atEnd = false;
    bool failed = false;
    int lowIndex = 0;
    int readError = 0;
    std::size_t lastLength = 0;
    bool lastCut = false;
    LineSpan lastSpan;
    std::size_t lastStart = 0;         // where in the buffer the line last returned begins
    std::size_t terminatedAt = SIZE_MAX;  // where an 8-bit line's terminator replaced a byte
    char terminatedByte = 0;           // and the byte it replaced
    std::uint64_t bufferOffset = 0;    // where in the file the first byte of the buffer lies
    std::size_t candidate = SIZE_MAX;  // where the finder last found a possible match; SIZE_MAX: not known
    std::int64_t fileOffset = -1;      // where the next block is read with pread; -1: read on from the file position
};
