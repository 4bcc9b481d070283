#pragma once
// The shared line reader and line writer. Each keeps one process-wide state: one file is read
// and one is written at a time. Lines are 8-bit strings; 16-bit files are read and written
// through the low-order byte of each character.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "text/TextFormat.h"

// Prepares the reader for `fd`; `format` becomes the current line format. When `fd` stands at
// the start of its file, the reader starts afresh.
void InitLineReader(int fd, TextFormat format);

// The same for a file that stands at its start and whose first `size` bytes the caller has read
// already without moving the file position (the format check's probe); `wholeFile` says that
// they are all there is. The reader starts with them instead of reading them again.
void InitLineReader(int fd, TextFormat format, const unsigned char* prefix, std::size_t size, bool wholeFile);

// The next line of an 8-bit or UTF-8 file without its line end, 0-terminated, or null at the
// end of the file or on a read error. A line longer than maxLength - 1 bytes is cut: its first
// maxLength - 1 bytes are one line, the byte after them is dropped, and the rest reads as a new
// line. The string lies in `dest` (maxLength bytes) or in the reader's buffer; it stays valid
// until the next call, and the caller may change it in place.
char* ReadTextLine(char* dest, int maxLength, int fd);
// The same for a 16-bit file: the low-order byte of each character, always assembled in `dest`.
char* ReadUnicodeLine(char* dest, int maxLength, int fd);

// The errno of a read that failed since the reader last started a file, or 0. A failed read ends
// the file for the reader: ReadTextLine and ReadUnicodeLine return null from then on.
int LineReaderError();

// A seam for tests: called before each read with the file offset the read starts at; a
// non-zero result fails that read with that errno. An empty function reads normally.
using LineReadFault = std::function<int(std::uint64_t offset)>;
void SetLineReadFault(LineReadFault fault);

// The length of the line last returned, and whether it was cut at the length limit (then the
// next line continues the same line of the file).
std::size_t LastLineLength();
bool LastLineWasCut();

// Where the line last returned lies in its file: the offset of its first byte and the bytes
// it took there, its line end included (for a cut line: the byte dropped after it). A 16-bit
// line takes two bytes per character. `continuesCut` tells that the line before it was cut.
struct LineSpan {
    std::uint64_t offset = 0;
    std::size_t size = 0;
    bool continuesCut = false;
};
LineSpan LastLineSpan();

// Tells where in `size` bytes of text a match could begin: the offset of the first such byte,
// or `size` when there is none.
using CandidateFinder = std::size_t (*)(void* context, const char* data, std::size_t size);

// For 8-bit files: passes over up to `maxLines` whole lines in which `finder` sees no possible
// match, instead of reading them one by one; returns how many. Lines longer than maxLength - 1
// are left to ReadTextLine.
std::size_t SkipLinesWithoutCandidates(int fd, int maxLength, std::size_t maxLines, CandidateFinder finder,
                                       void* context);

// Prepares the writer for `fd`; a non-zero `format` becomes the current line format. When `fd`
// stands at the start of its file (or is a pipe), the next write begins a new file.
void InitLineWriter(int fd, TextFormat format);

// Appends one line and its line end in the current line format: for a format without `Unix`
// every line feed written (the line end and one inside the line) becomes CR LF. Returns false
// after a failed write, which has been reported.
bool qputs(const char* line, int fd);
// Appends one line as 16-bit characters in the byte order of the current line format.
bool uqputs(const char* line, int fd);

// The message of a failed write of lines in `format` (16-bit characters or bytes).
const char* LineWriterFailure(TextFormat format);

// Writes out what the writer still holds. Returns false when that write failed.
bool FlushLineWriter();

// Flushes the writer and releases both buffers; they are allocated again on next use.
void FreeLineBuffers();

// The reader's block size. Tests shrink it to put block boundaries where they want them.
void SetLineReaderBlockSize(std::size_t bytes);
std::size_t LineReaderBlockSize();
