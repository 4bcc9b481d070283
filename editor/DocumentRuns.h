#pragma once
// The characters of a text document as views into the document's own storage, so that a large
// document is read without a copy of its whole text.

#include <QStringView>

#include <functional>

class QTextDocument;

// Hands the characters of `document` to `take` in the order toRawText() gives them (each block
// but the last ends with U+2029), in runs that lie together in the document's storage. The views
// are valid while the document is not changed. Stops, returning false, when `take` does.
bool ForEachTextRun(const QTextDocument& document, const std::function<bool(QStringView)>& take);
