#pragma once
// Counts lines many bytes at a time: the line reader's way over long stretches of lines that
// cannot hold a match. Line feeds are found with vector compares 64 bytes at a time (AVX2 when
// the processor has it, else SSE2; byte by byte in a build without the vector scans) and
// counted with population counts.

#include <cstddef>
#if SIFTON_VECTOR
#include <emmintrin.h>
#endif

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

// The line feeds among the 16 bytes at `p`, as bits (bit k for p[k]).
inline unsigned LineFeedMask16(const char* p)
{
#if SIFTON_VECTOR
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
#else
    unsigned mask = 0;
    for (int k = 0; k < 16; ++k)
        mask |= static_cast<unsigned>(p[k] == '\n') << k;
    return mask;
#endif
}
