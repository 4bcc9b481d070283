#include "DocumentRuns.h"

#include <QTextDocument>
// The document's fragment table and character buffer: the public interface reaches the text
// only through a full copy (toRawText) or a position search for each block.
#include <private/qtextdocument_p.h>

#include <algorithm>

bool ForEachTextRun(const QTextDocument& document, const std::function<bool(QStringView)>& take)
{
    const QTextDocumentPrivate* text = QTextDocumentPrivate::get(&document);
    const QString buffer = text->buffer();  // shares the storage, copies nothing
    const QChar* const characters = buffer.constData();
    // Every block ends with a separator; the last block's is not part of the text.
    qsizetype left = text->length() - 1;
    const QChar* run = nullptr;
    qsizetype runSize = 0;
    for (auto fragment = text->begin(); fragment != text->end() && left > 0; ++fragment) {
        const QTextFragmentData* data = *fragment;
        const qsizetype size = std::min<qsizetype>(data->size_array[0], left);
        const QChar* from = characters + data->stringPosition;
        left -= size;
        if (run && run + runSize == from) {
            runSize += size;
            continue;
        }
        if (runSize > 0 && !take(QStringView(run, runSize)))
            return false;
        run = from;
        runSize = size;
    }
    return runSize == 0 || take(QStringView(run, runSize));
}
