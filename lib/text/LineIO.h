#pragma once
// The line input and output of the design as free functions: a thin face over one reader and
// one writer of this process, for the callers that read or write one file at a time (the saved
// output, the installer's log, tests). A search owns its own reader (LineReader.h).

#include <cstddef>
#include <cstdint>

#include "text/LineReader.h"
#include "text/LineWriter.h"
#include "text/TextFormat.h"

// The reader and writer behind the functions below.
LineReader& DefaultLineReader();
LineWriter& DefaultLineWriter();

// Prepares the reader for `fd`; `format` becomes the current line format. When `fd` stands at
// the start of its file, the reader starts afresh.
void InitLineReader(int fd, TextFormat format);

// The next line of an 8-bit or UTF-8 file without its line end, 0-terminated, or null at the
// end of the file or on a read error (LineReader::NextLine).
char* ReadTextLine(char* dest, int maxLength, int fd);
// The same for a 16-bit file: the low-order byte of each character, always assembled in `dest`.
char* ReadUnicodeLine(char* dest, int maxLength, int fd);

// The length of the line last returned, and whether it was cut at the length limit.
std::size_t LastLineLength();
bool LastLineWasCut();

// Prepares the writer for `fd`; a non-zero `format` becomes the current line format, 0 takes
// the format of the file the reader reads.
void InitLineWriter(int fd, TextFormat format);

// Appends one line and its line end in the current line format: for a format without `Unix`
// every line feed written (the line end and one inside the line) becomes CR LF. Returns false
// after a failed write, which has been reported.
bool qputs(const char* line, int fd);
// Appends one line as 16-bit characters in the byte order of the current line format.
bool uqputs(const char* line, int fd);

// Writes out what the writer still holds. Returns false when that write failed.
bool FlushLineWriter();

// Flushes the writer and releases both buffers; they are allocated again on next use.
void FreeLineBuffers();

// The reader's block size. Tests shrink it to put block boundaries where they want them.
void SetLineReaderBlockSize(std::size_t bytes);
std::size_t LineReaderBlockSize();
