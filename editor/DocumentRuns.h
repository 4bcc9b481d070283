#pragma once
// The characters of a text document in runs of a bounded size, so that a large document is
// read without a copy of its whole text.

#include <QStringView>

#include <functional>

class QTextDocument;

using TextRunTaker = std::function<bool(QStringView)>;

// Hands the characters of `document` to `take` in the order toRawText() gives them (each block
// but the last ends with U+2029), in runs: of some tens of thousands of characters when gathered,
// as long as the storage holds them together when read from it. A view is valid only during the
// call that receives it. Stops, returning false, when `take` does.
// Reads the document's own storage where the build could check Qt's interface to it, else
// gathers the text through the public interface.
bool ForEachTextRun(const QTextDocument& document, const TextRunTaker& take);

// The two ways, each on its own: through the public interface (a copy of each run's text), and
// straight from the document's storage (no copy; false from StorageRunsAvailable() when this
// build could not use it).
bool ForEachGatheredTextRun(const QTextDocument& document, const TextRunTaker& take);
bool StorageRunsAvailable();
bool ForEachStoredTextRun(const QTextDocument& document, const TextRunTaker& take);
