// Reading a document's text from its own storage. Qt's public interface reaches the text only
// through copies (toRawText(), a block's or a selection's text), which cost several times the
// writing of the file on a large document; the storage is one character buffer and a table of
// pieces in document order. Its interface is Qt's private one, so the build uses it only after
// checking that it compiles as expected (SIFTON_TEXT_STORAGE), and the package then depends on
// the exact Qt version it was built with.
#include "DocumentRuns.h"

#include <QTextDocument>

#ifdef SIFTON_TEXT_STORAGE
#include <private/qtextdocument_p.h>

#include <algorithm>

bool StorageRunsAvailable()
{
    return true;
}

bool ForEachStoredTextRun(const QTextDocument& document, const TextRunTaker& take)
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

#else

bool StorageRunsAvailable()
{
    return false;
}

bool ForEachStoredTextRun(const QTextDocument& document, const TextRunTaker& take)
{
    return ForEachGatheredTextRun(document, take);
}

#endif
