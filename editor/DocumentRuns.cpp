#include "DocumentRuns.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Characters handed on at a time: enough to make the per-call work small against the encoding,
// little enough to stay in the caches.
constexpr int kRunCharacters = 64 * 1024;

}  // namespace

bool ForEachTextRun(const QTextDocument& document, const TextRunTaker& take)
{
    if (StorageRunsAvailable())
        return ForEachStoredTextRun(document, take);
    return ForEachGatheredTextRun(document, take);
}

bool ForEachGatheredTextRun(const QTextDocument& document, const TextRunTaker& take)
{
    // A selection's text is gathered from the document's pieces a run at a time, so the whole
    // text is never copied at once. Block ends come as U+2029, as in toRawText(). The document's
    // last position is the end of its last block, which has no separator. The cursor only reads.
    const int end = document.characterCount() - 1;
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    for (int from = 0; from < end;) {
        int to = std::min(end, from + kRunCharacters);
        // A run never ends between the two halves of a character beyond U+FFFF.
        if (to < end && document.characterAt(to - 1).isHighSurrogate())
            ++to;
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        if (!take(cursor.selectedText()))
            return false;
        from = to;
    }
    return true;
}
