#include "search/LiteralScanner.h"

#include <algorithm>
#include <cstring>

#include "search/ByteFrequency.h"
#include "platform/CharTable.h"

namespace {

constexpr int kMostValues = 4;

// The bytes that match `c`: itself, or with `foldCase` every byte with the same upper case.
// Returns how many there are (more than kMostValues stops the count).
int MatchingBytes(unsigned char c, bool foldCase, unsigned char* values)
{
    if (!foldCase) {
        values[0] = c;
        return 1;
    }
    int count = 0;
    const unsigned char upper = ToUpperByte(c);
    for (int b = 0; b < 256 && count <= kMostValues; ++b)
        if (ToUpperByte(static_cast<unsigned char>(b)) == upper) {
            if (count < kMostValues)
                values[count] = static_cast<unsigned char>(b);
            ++count;
        }
    return count;
}

}  // namespace

LiteralScanner::LiteralScanner(std::string text, bool fold, bool allowAvx2) : literal(std::move(text)), foldCase(fold)
{
    if (literal.empty())
        return;
    folded = literal;
    if (foldCase)
        for (char& c : folded)
            c = static_cast<char>(ToUpperByte(static_cast<unsigned char>(c)));

    // How rare each place of the string is: the rank of the most common byte that matches it.
    const std::size_t n = literal.size();
    constexpr int kUnusable = kMostCommonByteRank + 1;
    auto scoreOf = [&](std::size_t i, unsigned char* values, int& count) {
        count = MatchingBytes(static_cast<unsigned char>(literal[i]), foldCase, values);
        if (count > kMostValues)
            return kUnusable;
        int score = 0;
        for (int k = 0; k < count; ++k)
            score = std::max(score, ByteRank(values[k]));
        return score;
    };
    // The rarest place first, then the rarest place with another byte (or any other place).
    std::size_t chosen[2] = {0, 0};
    int best[2] = {kUnusable + 1, kUnusable + 1};
    unsigned char values[kMostValues];
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int score = scoreOf(i, values, count);
        if (score < best[0]) {
            best[0] = score;
            chosen[0] = i;
        }
    }
    chosen[1] = chosen[0];
    bool otherByte = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == chosen[0])
            continue;
        bool differs = folded[i] != folded[chosen[0]];
        int score = scoreOf(i, values, count);
        if ((differs && !otherByte) || (differs == otherByte && score < best[1])) {
            best[1] = score;
            chosen[1] = i;
            otherByte = differs;
        }
    }
    if (best[0] >= kUnusable || best[1] >= kUnusable)
        return;  // no finder: Find checks every place

    int width = 1;
    for (int k = 0; k < 2; ++k) {
        probe.offset[k] = chosen[k];
        int used = MatchingBytes(static_cast<unsigned char>(literal[chosen[k]]), foldCase, probe.values[k]);
        for (int v = used; v < kMostValues; ++v)
            probe.values[k][v] = probe.values[k][0];
        width = std::max(width, used);
    }
    probe.width = width <= 1 ? 1 : width <= 2 ? 2 : 4;
    finder = ChooseBytePairFinder(probe.width, allowAvx2);
}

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
    const std::size_t stop = size - n + 1;  // one past the last place a match can start
    for (std::size_t p = 0; p < stop; ++p) {
        if (finder) {
            p = finder(data, p, stop, probe);
            if (p == stop)
                break;
        }
        if (MatchesAt(data + p))
            return p;
    }
    return size;
}
