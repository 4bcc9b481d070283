#pragma once
// Counts lines many bytes at a time: the line reader's way over long stretches of lines that
// cannot hold a match. Line feeds are found with vector compares 64 bytes at a time (AVX2 when
// the processor has it, else SSE2; byte by byte in a build without the vector scans) and
// counted with population counts.

#include <cstddef>

struct ShortLineRun {
    std::size_t end = 0;        // where the count stopped
    std::size_t lineStart = 0;  // where the first line not counted begins
    std::size_t lines = 0;      // whole lines counted
};

// Counts the whole lines of base[from, to) in blocks of 64 bytes, from a line that begins at
// `lineStart` (at or before `from`), while every line counted has at most `limit` bytes and
// fewer than `maxLines` are counted. It stops before the first block where either could fail,
// and before a block that does not lie whole in the range, so that a byte-exact count can take
// over there. With `allowAvx2` false it uses SSE2 (for tests).
ShortLineRun CountShortLines(const char* base, std::size_t from, std::size_t to, std::size_t lineStart,
                             std::size_t limit, std::size_t maxLines, bool allowAvx2 = true);


// The line feeds among base[0, size): the count of a stretch whose lines need no checks.
std::size_t CountLineFeeds(const char* base, std::size_t size, bool allowAvx2 = true);
