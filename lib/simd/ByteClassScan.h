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
