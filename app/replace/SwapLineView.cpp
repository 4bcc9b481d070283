#include "replace/SwapLineView.h"

#include <string_view>

#include "output/MarkedText.h"

namespace {

constexpr std::size_t kTabStop = 4;

// The characters of the pieces of `marked`, markers and the line's own bytes 1 to 4 left out;
// with `onlyFirstSpan`, only those of the highlighted span it begins with.
std::string Shown(std::string_view marked, bool onlyFirstSpan)
{
    std::string shown;
    TMarkedTextReader reader(marked);
    TMarkedPiece piece;
    while (reader.Next(piece)) {
        if (onlyFirstSpan && !piece.highlighted)
            break;
        shown += piece.text;
    }
    return shown;
}

}  // namespace

TSwapLineView SwapLineView(const char* text, const char* matchPos)
{
    const std::string_view marked(text);
    const std::size_t at = static_cast<std::size_t>(matchPos - text);
    const std::string plain = Shown(marked, false);
    const std::size_t start = Shown(marked.substr(0, at), false).size();
    const std::size_t end = start + Shown(marked.substr(at), true).size();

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
        while (view.text.size() % kTabStop != 0)
            view.text += ' ';
    }
    view.selStart = static_cast<int>(shownStart);
    view.selLength = static_cast<int>(shownEnd - shownStart);
    return view;
}
