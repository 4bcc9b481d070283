/*
 * Finds the first byte of a given class in a text and returns its index, or `size` when there is
 * none. With SIFTON_VECTOR set, blocks of 16 bytes are tested at once and the plain loop finishes
 * the last 0 to 15; otherwise that loop does everything. Both ways have to agree on the class, so
 * a change to one needs the same change in the other.
 */
#include "simd/ByteClassScan.h"

#if SIFTON_VECTOR
#include <emmintrin.h>
#endif

namespace {

bool IsReturnOrZero(char c) { return c == '\r' || c == '\0'; }

// Bytes from 0x80 up fail whether char is signed (negative) or not (above 4).
bool IsOneToFour(char c) { return c >= 1 && c <= 4; }

bool IsPlainAscii(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || c == '\t'; }

}  // namespace

std::size_t FindReturnOrZero(const char* text, std::size_t size)
{
    std::size_t i = 0;
#if SIFTON_VECTOR
    const __m128i returns = _mm_set1_epi8('\r');
    const __m128i zeros = _mm_setzero_si128();
    // Blocks are loaded whole and need no alignment, so all `size` bytes must be readable, even
    // those after a zero.
    for (; i + 16 <= size; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, returns), _mm_cmpeq_epi8(bytes, zeros))));
        // Bit k stands for byte k, so the lowest set bit is the first match: mask 0x0008 at i = 16
        // gives 19. The test matters because __builtin_ctz is undefined for 0.
        if (mask)
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < size && !IsReturnOrZero(text[i]))
        ++i;
    return i;
}

std::size_t FindByteOneToFour(const char* text, std::size_t size)
{
    std::size_t i = 0;
#if SIFTON_VECTOR
    // A byte b lies in 1 to 4 exactly when b - 1, taken without sign, is at most 3.
    const __m128i one = _mm_set1_epi8(1);
    const __m128i three = _mm_set1_epi8(3);
    for (; i + 16 <= size; i += 16) {
        __m128i shifted = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), one);
        // The minimum equals the byte only up to 3. A 0 wraps to 255 and a 5 becomes 4, so both
        // fail.
        __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(shifted, three), shifted);
        if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(inRange)))
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < size && !IsOneToFour(text[i]))
        ++i;
    return i;
}

std::size_t FindNonAscii(const unsigned char* text, std::size_t size)
{
    std::size_t i = 0;
#if SIFTON_VECTOR
    // The top bit of each byte is what the mask collects.
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(bytes)))
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < size && text[i] < 0x80)
        ++i;
    return i;
}

std::size_t FindNotPlainAscii(const unsigned char* text, std::size_t size)
{
    std::size_t i = 0;
#if SIFTON_VECTOR
    // Compared with sign, 0x20 to 0x7E are the bytes above 0x1F and below 0x7F; those above 0x7F
    // are negative.
    const __m128i belowSpace = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i plain = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(bytes, belowSpace), _mm_cmplt_epi8(bytes, del)),
                                           _mm_cmpeq_epi8(bytes, tab));
        // The mask marks plain bytes, so it is flipped within its 16 bits to find the first other
        // one: 0xFFFB becomes 0x0004, index 2.
        if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xFFFFu)
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < size && IsPlainAscii(text[i]))
        ++i;
    return i;
}
