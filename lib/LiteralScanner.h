#pragma once
// Finds a fixed string in a stretch of text, optionally ignoring case (the character table's
// upper-casing of single bytes). It looks for the string's rarest byte with 16-byte compares and
// checks the string around each hit, which is how bulk scans skip text that cannot match.

#include <cstddef>
#include <string>

class LiteralScanner {
public:
    LiteralScanner() = default;
    LiteralScanner(std::string literal, bool foldCase);

    // The offset of the first occurrence in `size` bytes, or `size`.
    std::size_t Find(const unsigned char* data, std::size_t size) const;
    bool Empty() const { return literal.empty(); }

private:
    bool MatchesAt(const unsigned char* at) const;

    std::string literal;
    std::string folded;       // the literal upper-cased, when case is ignored
    bool foldCase = false;
    bool useLibrarySearch = false;  // memmem rather than the rare-byte scan
    std::size_t rareIndex = 0;  // where the rarest byte stands in the literal
    int rareCount = 0;          // bytes that match it
    unsigned char rareBytes[2] = {};
    bool rareSet[256] = {};
};
