#pragma once
// Checks whether a stretch of bytes is well-formed UTF-8, 32 bytes at a time with AVX2 (the
// lookup-table method: each byte pair is classified by three table lookups, and the errors of all
// pairs are gathered without a branch). Processors without AVX2, and a build without the vector
// scans, have no such check: the caller checks byte by byte then.

#include <cstddef>

// Whether `size` bytes are well-formed UTF-8 (no overlong form, surrogate, value beyond U+10FFFF
// or stray continuation byte), with the last sequence complete. `decided` is false, and the
// result meaningless, where there is no vector check.
bool IsCompleteUtf8(const unsigned char* text, std::size_t size, bool& decided);
