#pragma once
// The characters of a text document in runs of a bounded size, so that a large document is
// read without a copy of its whole text.

#include <QStringView>

#include <functional>

class QTextDocument;

// Hands the characters of `document` to `take` in the order toRawText() gives them (each block
// but the last ends with U+2029), in runs of some tens of thousands of characters (a longer block
// makes a longer run). A view is valid only during the call that receives it. Stops, returning
// false, when `take` does.
bool ForEachTextRun(const QTextDocument& document, const std::function<bool(QStringView)>& take);
