#pragma once
// Finds a text in UTF-8 lines ignoring case the Unicode way: each character of the text matches
// every character with the same simple case folding (UnicodeLetters.h), so that a match may be
// longer or shorter in bytes than the text. ASCII letters match ASCII letters only. A match
// always covers whole, well-formed characters.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "simd/BytePairScan.h"

class FoldedUtf8Search {
public:
    // Prepares for `text`, well-formed UTF-8 that is not empty.
    void Prepare(std::string_view text);

    // The first match that starts at or after `from` in `size` bytes: its start, or `size` when
    // there is none; its end goes to `end`.
    std::size_t Find(const unsigned char* data, std::size_t size, std::size_t from, std::size_t& end) const;

private:
    bool MatchAt(const unsigned char* data, std::size_t size, std::size_t at, std::size_t& end) const;
    void ChooseProbe(const std::vector<std::vector<std::string>>& forms);

    std::vector<char32_t> folded;    // the text's characters, folded
    std::vector<bool> ascii;         // whether each of them is ASCII
    std::array<bool, 256> starts{};  // the bytes a match can begin with
    int startCount = 0;
    unsigned char onlyStart = 0;     // the one such byte, when there is one
    // When every case form of each character of the text has the same length in bytes, so that
    // every match has `matchLength` bytes: two places of the match with few possible bytes, which
    // a scan finds many bytes at a time before a place is checked closely.
    std::size_t matchLength = 0;
    BytePairProbe probe;
    BytePairFinder finder = nullptr;
};
