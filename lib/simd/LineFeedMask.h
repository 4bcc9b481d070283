#pragma once
// The line feeds among 16 bytes, for the line reader's byte-exact count. Inline, and built
// according to the engine's own SIFTON_VECTOR: only the engine's sources include it.

#if SIFTON_VECTOR
#include <emmintrin.h>
#endif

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
