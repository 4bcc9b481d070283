#pragma once
// The options of a search as the user sets them. The first five are the text seek's bits of the
// same names and values (IgnoreCase, WholeWord, AsciiOnly, FilenameOnly, RegExpr); these two
// belong to the walk and to the output list.

#include <cstdint>

#include "search/GrepTextSeek.h"

inline constexpr std::uint32_t SubDirs = 0x2000;          // walk the sub-directories of each start directory
inline constexpr std::uint32_t SuppressLineNos = 0x4000;  // hide the line-number column

// The bits that the text seek takes over.
inline constexpr std::uint32_t kSeekOptionMask = IgnoreCase | WholeWord | AsciiOnly | FilenameOnly | RegExpr;

// The letters of the -O switch: upper case sets, lower case clears an option.
inline constexpr char kOptionLetters[] = "IiRrWwUuMmCcOo";

// Applies option letters to `options`. An unknown letter is reported; the others still apply.
void ApplyOptionLetters(const char* text, std::uint32_t& options);
