#pragma once
// A marked line (a match or replacement entry's text) as the search-and-replace window shows it
// for confirmation: without its markers and without the line's own bytes 1 to 4, tabs expanded
// to blanks up to the next multiple of 4 columns, one match selected.

#include <string>

struct TSwapLineView {
    std::string text;       // the line's 8-bit characters as shown
    int selStart = 0;       // the selected match, in characters of `text`
    int selLength = 0;
};

// `matchPos` points at the start marker of the match to select, inside `text`.
TSwapLineView SwapLineView(const char* text, const char* matchPos);
