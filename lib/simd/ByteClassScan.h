#pragma once
// Finds the first byte of a small class in a stretch of text, 16 bytes at a time with SSE2
// (byte by byte in a build without the vector scans).

#include <cstddef>

// The offset of the first carriage return or 0 byte among `size` bytes, or `size`.
std::size_t FindReturnOrZero(const char* text, std::size_t size);

// The offset of the first byte from 1 to 4 among `size` bytes, or `size`.
std::size_t FindByteOneToFour(const char* text, std::size_t size);

// The offset of the first byte above 0x7F among `size` bytes, or `size`.
std::size_t FindNonAscii(const unsigned char* text, std::size_t size);

// The offset of the first byte among `size` bytes that is neither graphic ASCII, a space nor a
// tab (a line feed, another control byte, or one above 0x7E), or `size`.
std::size_t FindNotPlainAscii(const unsigned char* text, std::size_t size);
