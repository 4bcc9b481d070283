#pragma once
// A line writer: appends 8-bit lines to one file at a time through a buffer, in the format of
// that file: for a format without `Unix` every line feed written (the line end, and one inside
// a line) becomes CR LF; a 16-bit format writes each byte as one character in its byte order.

#include <cstddef>
#include <vector>

#include "text/TextFormat.h"

class LineWriter {
public:
    // Prepares the writer for `fd`; a non-zero `format` becomes the format written. When `fd`
    // stands at the start of its file (or is a pipe), the next write begins a new file.
    void Init(int fd, TextFormat format);
    // Appends one line and its line end. Returns false after a failed write, which has been reported.
    bool PutLine(const char* line, int fd);
    bool PutUnicodeLine(const char* line, int fd);
    // Writes out what the writer still holds. Returns false when that write failed.
    bool Flush();
    // Flushes and releases the buffer; it is allocated again on next use.
    void Release();

    TextFormat format = 0;

private:
    bool BeginLine(int fd, const char* failure);
    bool Append(const char* data, std::size_t size, const char* failure);
    bool WriteBlock(const char* failure);

    std::vector<char> buffer;
    std::size_t used = 0;
    int outFd = -1;
    bool newFile = true;
};

// The message of a failed write of lines in `format` (16-bit characters or bytes).
const char* LineWriterFailure(TextFormat format);

// True when `fd` stands at the start of its file; a descriptor that cannot seek (a pipe) counts
// as being at its start.
bool AtFileStart(int fd);
