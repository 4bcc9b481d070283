/*
 * Searches bytes for a fixed string. The constructor picks the literal's least common byte and
 * records which input bytes can stand for it; Find jumps between places where such a byte occurs
 * and has MatchesAt compare the whole literal there. Case-sensitive literals made only of very
 * common bytes go to memmem instead.
 */
#include "LiteralScanner.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

#include "platform/CharTable.h"

namespace {

// How common a byte is in ordinary text and source code: lower is more common.
int Commonness(unsigned char c)
{
    static const char common[] =
        " etaoinsrhldcumfpgwybvkxjqz_ETAOINSRHLDCUMFPGWYBVKXJQZ0123456789\t.,;:()=-/*'\"{}<>#[]!&|+%$@?\\^~`";
    // Zero is kept out because strchr would match the table's own terminator; it scores 1000, like
    // a byte the table lacks.
    const char* at = c ? std::strchr(common, c) : nullptr;
    return at ? static_cast<int>(at - common) : 1000;
}

// The first of two bytes in `size` bytes, or `size`.
std::size_t FindEitherByte(const unsigned char* data, std::size_t size, unsigned char a, unsigned char b)
{
    std::size_t i = 0;
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    // Only whole blocks are loaded, so nothing past size is read; the lowest set bit of the mask
    // is the earliest hit.
    for (; i + 16 <= size; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb))));
        if (mask)
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    for (; i < size; ++i)
        if (data[i] == a || data[i] == b)
            return i;
    return size;
}

}  // namespace

LiteralScanner::LiteralScanner(std::string text, bool fold) : literal(std::move(text)), foldCase(fold)
{
    if (literal.empty())
        return;
    folded = literal;
    if (foldCase)
        for (char& c : folded)
            c = static_cast<char>(ToUpperByte(static_cast<unsigned char>(c)));
    int rarest = -1;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        auto c = static_cast<unsigned char>(literal[i]);
        int score = foldCase ? std::min(Commonness(ToLowerByte(c)), Commonness(ToUpperByte(c))) : Commonness(c);
        // In "the" the scores are 2, 9 and 1, so rareIndex becomes 1. On a tie the earlier
        // position stays.
        if (score > rarest) {
            rarest = score;
            rareIndex = i;
        }
    }
    // A string made only of the most common bytes is found faster by the library's own search,
    // which looks at pairs of bytes.
    useLibrarySearch = !foldCase && literal.size() >= 4 && rarest < 20;
    auto rare = static_cast<unsigned char>(folded[rareIndex]);
    for (int c = 0; c < 256; ++c) {
        auto b = static_cast<unsigned char>(c);
        if (foldCase ? ToUpperByte(b) == rare : b == rare) {
            rareSet[c] = true;
            if (rareCount < 2)
                rareBytes[rareCount] = b;
            ++rareCount;
        }
    }
    // Doubling a single byte lets FindEitherByte serve both cases without a stray match on the
    // unused slot.
    if (rareCount == 1)
        rareBytes[1] = rareBytes[0];
}

// The caller must guarantee that as many bytes as the literal has are readable from `at`; Find
// does so by never going past lastStart.
bool LiteralScanner::MatchesAt(const unsigned char* at) const
{
    if (!foldCase)
        return std::memcmp(at, literal.data(), literal.size()) == 0;
    for (std::size_t i = 0; i < folded.size(); ++i)
        if (ToUpperByte(at[i]) != static_cast<unsigned char>(folded[i]))
            return false;
    return true;
}

std::size_t LiteralScanner::Find(const unsigned char* data, std::size_t size) const
{
    const std::size_t n = literal.size();
    if (n == 0)
        return 0;
    if (size < n)
        return size;
    if (useLibrarySearch) {
        const void* hit = memmem(data, size, literal.data(), n);
        return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data) : size;
    }
    const std::size_t lastStart = size - n;
    for (std::size_t p = 0; p <= lastStart; ++p) {
        if (rareCount <= 2) {
            // With size 10 and a 3-byte literal, lastStart is 7 and the first scan covers 8 bytes,
            // one for each possible start. Without a hit it returns 8, which puts p past lastStart
            // and ends the search.
            p += FindEitherByte(data + p + rareIndex, lastStart + 1 - p, rareBytes[0], rareBytes[1]);
            if (p > lastStart)
                break;
        } else if (!rareSet[data[p + rareIndex]]) {
            continue;
        }
        if (MatchesAt(data + p))
            return p;
    }
    return size;
}
