#include "simd/LineFeedScan.h"

#include <algorithm>
#include <cstdint>
#if SIFTON_VECTOR
#include <immintrin.h>
#endif

#include "simd/LineFeedMask.h"
#include "simd/ProcessorFeatures.h"

namespace {

#if SIFTON_VECTOR

std::uint64_t LineFeedsSse2(const char* p)
{
    const __m128i feed = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed))))
                << (16 * k);
    }
    return mask;
}

__attribute__((target("avx2"))) std::uint64_t LineFeedsAvx2(const char* p)
{
    const __m256i feed = _mm256_set1_epi8('\n');
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    auto lowMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, feed)));
    auto highMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, feed)));
    return lowMask | (static_cast<std::uint64_t>(highMask) << 32);
}

#else

std::uint64_t LineFeedsPlain(const char* p)
{
    std::uint64_t mask = 0;
    for (int k = 0; k < 64; ++k)
        mask |= static_cast<std::uint64_t>(p[k] == '\n') << k;
    return mask;
}

#endif

// Counts the lines of one 64-byte block at `i` into `run`; false, with `run` as it was, where a
// line would be longer than `limit` or `maxLines` would be reached.
template <std::uint64_t (*LineFeeds)(const char*)>
inline __attribute__((always_inline)) bool CountBlock(const char* base, std::size_t i, std::size_t limit,
                                                      std::size_t maxLines, ShortLineRun& run)
{
    std::uint64_t mask = LineFeeds(base + i);
    if (mask == 0)
        return i + 64 - run.lineStart <= limit;
    // Only the first line end of a block can close a long line.
    std::size_t first = i + static_cast<std::size_t>(__builtin_ctzll(mask));
    auto feeds = static_cast<std::size_t>(__builtin_popcountll(mask));
    if (first - run.lineStart > limit || run.lines + feeds >= maxLines)
        return false;
    run.lines += feeds;
    run.lineStart = i + static_cast<std::size_t>(63 - __builtin_clzll(mask)) + 1;
    return true;
}

// The counting loop, compiled once for each way of finding the line feeds; the AVX2 one may
// also use the processor's population count. Where each of four blocks in a row holds a line
// end, no line inside them can be long: those 256 bytes are counted without the checks of each
// block. Where that fails, the four blocks are counted one by one.
template <std::uint64_t (*LineFeeds)(const char*)>
inline __attribute__((always_inline)) ShortLineRun CountWith(const char* base, std::size_t from, std::size_t to,
                                                             std::size_t lineStart, std::size_t limit,
                                                             std::size_t maxLines)
{
    ShortLineRun run;
    run.lineStart = lineStart;
    std::size_t i = from;
    while (i + 64 <= to) {
        if (limit >= 256 && i + 256 <= to && i + 63 - run.lineStart <= limit) {
            const std::uint64_t a = LineFeeds(base + i);
            const std::uint64_t b = LineFeeds(base + i + 64);
            const std::uint64_t c = LineFeeds(base + i + 128);
            const std::uint64_t d = LineFeeds(base + i + 192);
            if (a && b && c && d) {
                const auto feeds = static_cast<std::size_t>(__builtin_popcountll(a) + __builtin_popcountll(b) +
                                                            __builtin_popcountll(c) + __builtin_popcountll(d));
                if (run.lines + feeds < maxLines) {
                    run.lines += feeds;
                    run.lineStart = i + 192 + static_cast<std::size_t>(63 - __builtin_clzll(d)) + 1;
                    i += 256;
                    continue;
                }
            }
        }
        const std::size_t blocks = std::min<std::size_t>(4, (to - i) / 64);
        std::size_t counted = 0;
        while (counted < blocks && CountBlock<LineFeeds>(base, i, limit, maxLines, run)) {
            i += 64;
            ++counted;
        }
        if (counted < blocks)
            break;
    }
    run.end = i;
    return run;
}

#if SIFTON_VECTOR

ShortLineRun CountSse2(const char* base, std::size_t from, std::size_t to, std::size_t lineStart, std::size_t limit,
                       std::size_t maxLines)
{
    return CountWith<LineFeedsSse2>(base, from, to, lineStart, limit, maxLines);
}

__attribute__((target("avx2,popcnt"))) ShortLineRun CountAvx2(const char* base, std::size_t from, std::size_t to,
                                                              std::size_t lineStart, std::size_t limit,
                                                              std::size_t maxLines)
{
    return CountWith<LineFeedsAvx2>(base, from, to, lineStart, limit, maxLines);
}

// Line feeds compared 32 bytes at a time: each compare gives -1 in the byte of a feed, which
// is subtracted from byte-wide counters; before a counter could pass 255 the counters are
// summed into 64-bit lanes.
__attribute__((target("avx2"))) std::size_t CountFeedsAvx2(const char* p, std::size_t size)
{
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero;
    std::size_t i = 0;
    while (i + 128 <= size) {
        __m256i bytes = zero;
        // 63 rounds of four compares: at most 252 in one counter.
        for (int round = 0; round < 63 && i + 128 <= size; ++round, i += 128) {
            const auto* v = reinterpret_cast<const __m256i*>(p + i);
            bytes = _mm256_sub_epi8(bytes, _mm256_cmpeq_epi8(_mm256_loadu_si256(v), feed));
            bytes = _mm256_sub_epi8(bytes, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 1), feed));
            bytes = _mm256_sub_epi8(bytes, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 2), feed));
            bytes = _mm256_sub_epi8(bytes, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 3), feed));
        }
        total = _mm256_add_epi64(total, _mm256_sad_epu8(bytes, zero));
    }
    std::size_t count = static_cast<std::size_t>(_mm256_extract_epi64(total, 0) + _mm256_extract_epi64(total, 1) +
                                                 _mm256_extract_epi64(total, 2) + _mm256_extract_epi64(total, 3));
    for (; i + 16 <= size; i += 16)
        count += static_cast<std::size_t>(__builtin_popcount(LineFeedMask16(p + i)));
    for (; i < size; ++i)
        count += p[i] == '\n';
    return count;
}

#endif

}  // namespace

std::size_t CountLineFeeds(const char* base, std::size_t size, bool allowAvx2)
{
#if SIFTON_VECTOR
    if (allowAvx2 && ProcessorHasAvx2())
        return CountFeedsAvx2(base, size);
#else
    (void)allowAvx2;
#endif
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16)
        count += static_cast<std::size_t>(__builtin_popcount(LineFeedMask16(base + i)));
    for (; i < size; ++i)
        count += base[i] == '\n';
    return count;
}

ShortLineRun CountShortLines(const char* base, std::size_t from, std::size_t to, std::size_t lineStart,
                             std::size_t limit, std::size_t maxLines, bool allowAvx2)
{
#if SIFTON_VECTOR
    if (allowAvx2 && ProcessorHasAvx2())
        return CountAvx2(base, from, to, lineStart, limit, maxLines);
    return CountSse2(base, from, to, lineStart, limit, maxLines);
#else
    (void)allowAvx2;
    return CountWith<LineFeedsPlain>(base, from, to, lineStart, limit, maxLines);
#endif
}
