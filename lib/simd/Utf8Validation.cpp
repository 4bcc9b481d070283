#include "simd/Utf8Validation.h"

#include <cstdint>
#include <cstring>
#if SIFTON_VECTOR
#include <immintrin.h>
#endif

#include "simd/ProcessorFeatures.h"

namespace {

#if SIFTON_VECTOR
// What a pair of bytes (the one before, the one here) can be wrong in. A bit is set in a table
// entry when the entry's nibble allows that fault; a fault is there when all three lookups agree.
constexpr std::uint8_t kTooShort = 1 << 0;    // a lead byte not followed by a continuation byte
constexpr std::uint8_t kTooLong = 1 << 1;     // a continuation byte after ASCII
constexpr std::uint8_t kOverlong3 = 1 << 2;   // E0 followed by 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;    // F4 followed by 90..BF, or F5..FF
constexpr std::uint8_t kSurrogate = 1 << 4;   // ED followed by A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;   // C0 or C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF followed by 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;   // F0 followed by 80..8F
constexpr std::uint8_t kTwoContinuations = 1 << 7;  // the second of them must belong to a lead 2 or 3 back
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

// The three tables: by the high nibble of the byte before, by its low nibble, and by the high
// nibble of the byte here.
constexpr std::uint8_t kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoContinuations,
    kTwoContinuations, kTwoContinuations, kTwoContinuations, kTooShort | kOverlong2, kTooShort,
    kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
constexpr std::uint8_t kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000};
constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort};
// The highest byte that may stand in each place of the last block (one more, and a sequence begun
// there is not finished within the block).
constexpr std::uint8_t kFinishedWithin[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};

__attribute__((target("avx2"))) __m256i Table(const std::uint8_t (&table)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

__attribute__((target("avx2"))) __m256i Before(__m256i input, __m256i previous, int n)
{
    const __m256i joined = _mm256_permute2x128_si256(previous, input, 0x21);
    switch (n) {
    case 1: return _mm256_alignr_epi8(input, joined, 15);
    case 2: return _mm256_alignr_epi8(input, joined, 14);
    default: return _mm256_alignr_epi8(input, joined, 13);
    }
}

__attribute__((target("avx2"))) __m256i HighNibbles(__m256i bytes)
{
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// The faults of the 32 bytes of `input`, given the 32 before them.
__attribute__((target("avx2"))) __m256i Faults(__m256i input, __m256i previous)
{
    const __m256i firstHigh = Table(kFirstHigh);
    const __m256i firstLow = Table(kFirstLow);
    const __m256i secondHigh = Table(kSecondHigh);
    const __m256i one = Before(input, previous, 1);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(firstHigh, HighNibbles(one)),
                         _mm256_shuffle_epi8(firstLow, _mm256_and_si256(one, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(secondHigh, HighNibbles(input)));
    // A continuation byte must follow a lead byte 2 back of three or four bytes, or 3 back of
    // four: there two continuation bytes in a row are right, and nowhere else.
    const __m256i third = _mm256_subs_epu8(Before(input, previous, 2), _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(Before(input, previous, 3), _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i mustContinue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    return _mm256_xor_si256(mustContinue, special);
}

// Whether the last bytes of a block begin a sequence the block does not finish.
__attribute__((target("avx2"))) __m256i Unfinished(__m256i input)
{
    const __m256i limits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kFinishedWithin));
    return _mm256_subs_epu8(input, limits);
}

// The faults found so far, and what the blocks taken so far leave for the next.
struct Utf8Scan {
    __m256i faults;
    __m256i previous;
    __m256i unfinished;
};

// Every block is looked at the same way, ASCII or not: in text that mixes the two, a branch on
// it would be guessed wrong too often. For ASCII the faults are exactly what the blocks before
// left unfinished.
__attribute__((target("avx2"))) void Take(Utf8Scan& scan, __m256i input)
{
    scan.faults = _mm256_or_si256(scan.faults, Faults(input, scan.previous));
    scan.unfinished = Unfinished(input);
    scan.previous = input;
}

__attribute__((target("avx2"))) bool IsCompleteUtf8Avx2(const unsigned char* text, std::size_t size)
{
    Utf8Scan scan{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32)
        Take(scan, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)));
    if (i < size) {
        // The rest, followed by ASCII 0 bytes: a sequence it leaves open is cut short by them.
        alignas(32) unsigned char rest[32] = {};
        std::memcpy(rest, text + i, size - i);
        Take(scan, _mm256_load_si256(reinterpret_cast<const __m256i*>(rest)));
    }
    const __m256i faults = _mm256_or_si256(scan.faults, scan.unfinished);
    return _mm256_testz_si256(faults, faults) != 0;
}

#endif

}  // namespace

bool IsCompleteUtf8(const unsigned char* text, std::size_t size, bool& decided)
{
#if SIFTON_VECTOR
    decided = ProcessorHasAvx2();
    return decided && IsCompleteUtf8Avx2(text, size);
#else
    (void)text;
    (void)size;
    decided = false;
    return false;
#endif
}
