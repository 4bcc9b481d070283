#pragma once
// The first match of a regular expression of the shape "X*text": one character (a plain one,
// '.' or a bracket list) repeated any number of times, then plain characters only
// ("[a-z]*tion", ".*error"). Such patterns are common and costly for the library, which tries
// every start position and runs the repetition to its end from each. Here the match follows
// from where the text occurs: the first occurrence at or after the start of the search; the match
// begins where the run of repeated characters before that occurrence begins, and it ends behind
// the last occurrence that this run reaches. That is the match the library's own search gives
// (the leftmost start, the longest match there), found without it.

#include <cstddef>
#include <string>

#include "search/LiteralScanner.h"

class StarredLiteralSearch {
public:
    // Prepares for the pattern `text` (the library's default syntax, case folded as
    // CompilePattern folds it with `foldCase`). Returns whether the pattern has that shape.
    bool Prepare(const char* text, bool foldCase);
    void Reset() { active = false; }
    bool Active() const { return active; }

    // The first match in text[start, length): its start, or -1 when there is none; `end` is then
    // set behind the match.
    long Search(const char* text, std::size_t length, std::size_t start, std::size_t& end) const;

private:
    // Where the text occurs first in text[from, length), or length.
    std::size_t Find(const char* text, std::size_t length, std::size_t from) const;
    bool OccursAt(const char* text, std::size_t at) const;
    unsigned char Folded(char c) const { return fold[static_cast<unsigned char>(c)]; }

    bool active = false;
    std::string literal;           // the plain characters, folded
    LiteralScanner scanner;        // finds them
    bool repeated[256] = {};       // the bytes the repeated character takes
    unsigned char fold[256] = {};  // the case folding of the pattern
};
