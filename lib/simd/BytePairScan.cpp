/*
 * Looks for start positions at which both probe bytes match, and hands back a function pointer so
 * that the width and processor are decided once rather than at each call. Each finder works
 * through whole blocks of start positions and passes what is left to the next narrower one: AVX2
 * to SSE2, SSE2 to the plain loop. All share the same `from`, `stop` and probe, so the position
 * returned is the same whichever finder runs. The number of values per byte is a template
 * argument, which fixes the length of the compare loops at compile time.
 */
#include "simd/BytePairScan.h"

#if SIFTON_VECTOR
#include <immintrin.h>
#endif

#include "simd/ProcessorFeatures.h"

namespace {

template <int Width>
bool InSet(unsigned char c, const unsigned char* values)
{
    for (int i = 0; i < Width; ++i)
        if (c == values[i])
            return true;
    return false;
}

template <int Width>
std::size_t FindScalar(const unsigned char* data, std::size_t from, std::size_t stop, const BytePairProbe& probe)
{
    const unsigned char* a = data + probe.offset[0];
    const unsigned char* b = data + probe.offset[1];
    for (std::size_t p = from; p < stop; ++p)
        if (InSet<Width>(a[p], probe.values[0]) && InSet<Width>(b[p], probe.values[1]))
            return p;
    return stop;
}

#if SIFTON_VECTOR

// Gives 0xFF in each byte that equals one of the Width set entries and 0 elsewhere, so two results
// can be ANDed position by position.
template <int Width>
__m128i MatchSse2(__m128i bytes, const __m128i* sets)
{
    __m128i hit = _mm_cmpeq_epi8(bytes, sets[0]);
    for (int i = 1; i < Width; ++i)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, sets[i]));
    return hit;
}

template <int Width>
std::size_t FindSse2(const unsigned char* data, std::size_t from, std::size_t stop, const BytePairProbe& probe)
{
    const unsigned char* a = data + probe.offset[0];
    const unsigned char* b = data + probe.offset[1];
    __m128i setA[Width];
    __m128i setB[Width];
    for (int i = 0; i < Width; ++i) {
        setA[i] = _mm_set1_epi8(static_cast<char>(probe.values[0][i]));
        setB[i] = _mm_set1_epi8(static_cast<char>(probe.values[1][i]));
    }
    std::size_t p = from;
    // The bound counts start positions, not bytes of data: the last position loaded is p + 15,
    // below `stop`, so neither load passes data[stop - 1 + offset]. With 40 positions, blocks run
    // at 0 and 16, and the last 8 go to the plain loop.
    for (; p + 16 <= stop; p += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + p));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(MatchSse2<Width>(x, setA), MatchSse2<Width>(y, setB))));
        // Bit k stands for start p + k, so the lowest set bit is the earliest match: a mask of
        // 0x28 gives p + 3. The count of trailing zeros is undefined for 0, hence the test.
        if (mask)
            return p + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return FindScalar<Width>(data, p, stop, probe);
}

template <int Width>
__attribute__((target("avx2"))) __m256i MatchAvx2(__m256i bytes, const __m256i* sets)
{
    __m256i hit = _mm256_cmpeq_epi8(bytes, sets[0]);
    for (int i = 1; i < Width; ++i)
        hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(bytes, sets[i]));
    return hit;
}

// Two blocks of 32 per round, so that the loop's own cost spreads over 64 positions.
template <int Width>
__attribute__((target("avx2"))) std::size_t FindAvx2(const unsigned char* data, std::size_t from, std::size_t stop,
                                                     const BytePairProbe& probe)
{
    const unsigned char* a = data + probe.offset[0];
    const unsigned char* b = data + probe.offset[1];
    __m256i setA[Width];
    __m256i setB[Width];
    for (int i = 0; i < Width; ++i) {
        setA[i] = _mm256_set1_epi8(static_cast<char>(probe.values[0][i]));
        setB[i] = _mm256_set1_epi8(static_cast<char>(probe.values[1][i]));
    }
    std::size_t p = from;
    for (; p + 64 <= stop; p += 64) {
        __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + p));
        __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p));
        __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + p + 32));
        __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p + 32));
        __m256i hit0 = _mm256_and_si256(MatchAvx2<Width>(x0, setA), MatchAvx2<Width>(y0, setB));
        __m256i hit1 = _mm256_and_si256(MatchAvx2<Width>(x1, setA), MatchAvx2<Width>(y1, setB));
        // One test covers both blocks. The lower block is asked first to keep the earliest match;
        // if it has none, the upper mask cannot be 0. A lone hit in byte 5 of the upper block
        // gives p + 37.
        if (!_mm256_testz_si256(_mm256_or_si256(hit0, hit1), _mm256_or_si256(hit0, hit1))) {
            auto low = static_cast<unsigned>(_mm256_movemask_epi8(hit0));
            if (low)
                return p + static_cast<std::size_t>(__builtin_ctz(low));
            auto high = static_cast<unsigned>(_mm256_movemask_epi8(hit1));
            return p + 32 + static_cast<std::size_t>(__builtin_ctz(high));
        }
    }
    // Runs at most once, as fewer than 64 positions remain. Of 100 positions, 64 are done above
    // and 32 here, and 4 are passed on.
    for (; p + 32 <= stop; p += 32) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + p));
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p));
        auto mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(MatchAvx2<Width>(x, setA), MatchAvx2<Width>(y, setB))));
        if (mask)
            return p + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return FindSse2<Width>(data, p, stop, probe);
}

#endif  // SIFTON_VECTOR

}  // namespace

// `width` must cover the values in use in the probe later passed in: a finder for fewer would
// overlook the rest. Any width but 1 and 2 gets the four-value finder, which is right for 3 as
// well, because unused places repeat the first value.
BytePairFinder ChooseBytePairFinder(int width, bool allowAvx2)
{
#if !SIFTON_VECTOR
    (void)allowAvx2;
    switch (width) {
    case 1:
        return FindScalar<1>;
    case 2:
        return FindScalar<2>;
    default:
        return FindScalar<4>;
    }
#else
    const bool avx2 = allowAvx2 && ProcessorHasAvx2();
    switch (width) {
    case 1:
        return avx2 ? FindAvx2<1> : FindSse2<1>;
    case 2:
        return avx2 ? FindAvx2<2> : FindSse2<2>;
    default:
        return avx2 ? FindAvx2<4> : FindSse2<4>;
    }
#endif
}
