#pragma once
// Reading around the line reader, straight from an open file with pread (its file position
// stays where it is): which line end the file uses, and one line however long it is. Lines end
// where the line reader ends them: at a character whose low byte is a line feed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/TextFormat.h"

// The line end the file uses first, as its bytes before encoding: "\r\n" when its first line feed
// follows a carriage return, "\n" when it follows anything else; "\r" in a file without any line
// feed that holds a carriage return, and "\n" in a file without either. 16-bit text (`format`)
// is read by its characters.
std::string FirstLineEnd(int fd, TextFormat format);

enum class WholeLine { Read, TooLong, Failed };

// Reads the line that begins at `offset` into `out`, up to its line feed or the end of the file,
// without the carriage returns right before its line feed; 16-bit text through the low byte of
// each character. TooLong (nothing kept) when it has more than `maxLength` characters; Failed
// (errno set) when a read failed.
WholeLine ReadWholeLine(int fd, std::uint64_t offset, TextFormat format, std::size_t maxLength, std::string& out);
