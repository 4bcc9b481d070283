#include "DocumentSave.h"

#include <QStringView>

#include <algorithm>

#include "DocumentCodec.h"
#include "DocumentFile.h"
#include "DocumentRuns.h"

namespace {

// Characters encoded at once, and the bytes gathered before they go to the file: small enough
// to stay in the caches and be reused, large enough to make few writes.
constexpr qsizetype kSliceCharacters = 64 * 1024;
constexpr std::size_t kFlushBytes = 1024 * 1024;

}  // namespace

SaveOutcome SaveDocumentText(const QTextDocument& document, const std::string& path, TextFormat format,
                             bool bytewise, bool finalLineEnd)
{
    SaveOutcome outcome;
    FileReplacement file(path);
    DocumentEncoder encoder(format, bytewise, finalLineEnd);
    std::string bytes;
    bytes.reserve(kFlushBytes + 4 * kSliceCharacters + 16);
    auto flush = [&] {
        outcome.error = file.Write(bytes);
        bytes.clear();
        return outcome.error == 0;
    };
    bool ok = ForEachTextRun(document, [&](QStringView run) {
        while (!run.isEmpty()) {
            const QStringView slice = run.first(std::min(run.size(), kSliceCharacters));
            run = run.sliced(slice.size());
            if (!encoder.Put(slice, bytes))
                return false;
            if (bytes.size() >= kFlushBytes && !flush())
                return false;
        }
        return true;
    });
    ok = ok && encoder.Finish(bytes) && flush();
    if (ok)
        outcome.error = file.Commit();
    outcome.failedAtCreation = outcome.error != 0 && file.FailedAtCreation();
    outcome.badPosition = encoder.BadPosition();
    outcome.badCharacter = encoder.BadCharacter();
    return outcome;
}
