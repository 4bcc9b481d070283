/*
 * Turns a line and one match in it into the text and selection shown for confirmation, carrying
 * the match's two ends through two passes: one drops the marker bytes, the next expands tabs.
 */
#include "replace/SwapLineView.h"

#include <string_view>

#include "output/MarkedText.h"

namespace {

constexpr std::size_t kTabStop = 4;

}  // namespace

TSwapLineView SwapLineView(std::string_view line, MatchRange selected)
{
    // The line's own bytes 1 to 4 are not shown.
    std::string plain;
    std::size_t start = 0;
    std::size_t end = 0;
    // Runs one step past the last byte, so that a match ending at the line's end still gets its
    // end.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == selected.start)
            start = plain.size();
        if (i == selected.end)
            end = plain.size();
        if (i < line.size() && !IsMarkerRangeByte(line[i]))
            plain += line[i];
    }

    TSwapLineView view;
    view.text.reserve(plain.size());
    std::size_t shownStart = 0;
    std::size_t shownEnd = 0;
    for (std::size_t i = 0; i <= plain.size(); ++i) {
        // Blanks that a tab inside the match puts in belong to the selection.
        if (i == start)
            shownStart = view.text.size();
        if (i == end)
            shownEnd = view.text.size();
        if (i == plain.size())
            break;
        if (plain[i] != '\t') {
            view.text += plain[i];
            continue;
        }
        view.text += ' ';
        // With "ab", a tab and "c", the tab comes at length 2 and becomes two blanks, so "c" lands
        // at column 4.
        while (view.text.size() % kTabStop != 0)
            view.text += ' ';
    }
    view.selStart = static_cast<int>(shownStart);
    view.selLength = static_cast<int>(shownEnd - shownStart);
    return view;
}
