#pragma once
// Compiling a search text into a GNU regular expression (the library's default syntax) and
// releasing it again.

#include <regex.h>

// Room for the longest compile message.
inline constexpr int kRegexMessageSize = 512;

// The translate table of a pattern: with `foldCase` the upper-case letters of the character
// table become their lower-case forms, every other byte stays itself.
void FoldTable(bool foldCase, unsigned char table[256]);

// Compiles `text` into `pattern`, with a fastmap, and with a translate table that folds the
// upper-case letters of the character table when `foldCase` is set. Returns null on success,
// else `message` (kRegexMessageSize bytes) holding the reason.
char* CompilePattern(re_pattern_buffer* pattern, const char* text, bool foldCase, char* message);

// Releases what CompilePattern allocated (and the registers' arrays, when given) and clears
// the pointers.
void FreePattern(re_pattern_buffer* pattern, re_registers* registers);
