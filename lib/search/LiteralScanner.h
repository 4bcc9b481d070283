#pragma once
// Finds a fixed string in a stretch of text, optionally ignoring case (the character table's
// upper-casing of single bytes). It picks the two bytes of the string that are rarest in
// ordinary text, finds the places where both stand at their offsets many bytes at a time, and
// checks the whole string only there: that is how bulk scans skip text that cannot match.

#include <cstddef>
#include <string>

#include "simd/BytePairScan.h"

class LiteralScanner {
public:
    LiteralScanner() = default;
    LiteralScanner(std::string literal, bool foldCase, bool allowAvx2 = true);

    // The offset of the first occurrence in `size` bytes, or `size`.
    std::size_t Find(const unsigned char* data, std::size_t size) const;
    bool Empty() const { return literal.empty(); }

    // The offsets in the string of the two bytes the scan looks for first.
    std::size_t ProbeOffset(int k) const { return probe.offset[k]; }

private:
    bool MatchesAt(const unsigned char* at) const;

    std::string literal;
    std::string folded;  // the literal upper-cased, when case is ignored
    bool foldCase = false;
    BytePairProbe probe;
    BytePairFinder finder = nullptr;  // null: a byte has too many case forms, every place is checked
};
