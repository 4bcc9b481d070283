#pragma once
// A line as the search-and-replace window shows it for confirmation: without its own bytes 1
// to 4, tabs expanded to blanks up to the next multiple of 4 columns, one match selected.

#include <string>
#include <string_view>

#include "output/MarkedText.h"

struct TSwapLineView {
    std::string text;       // the line's 8-bit characters as shown
    int selStart = 0;       // the selected match, in characters of `text`
    int selLength = 0;
};

// `selected` is where the match to select lies in `line`.
TSwapLineView SwapLineView(std::string_view line, MatchRange selected);
