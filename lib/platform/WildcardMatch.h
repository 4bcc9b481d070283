#pragma once
// Matching a file name against one file spec, as the directory enumeration does it: a spec
// covers the whole name; '*' stands for any run of characters (also none), '?' for exactly one
// character; letters match without regard to case, folded by the process-wide character table.
// A spec of "*.*" matches every name, also one without a dot.
//
// A character is one byte, except that a well-formed UTF-8 sequence of two to four bytes counts
// as one character (so "?.txt" matches a UTF-8 "é.txt"). Such sequences are compared byte for
// byte: the single-byte code page table knows nothing of them and would pair unrelated bytes.

#include <string_view>

bool WildcardMatch(std::string_view spec, std::string_view name);

// True when `text` holds '*' or '?'.
bool HasWildcards(std::string_view text);
