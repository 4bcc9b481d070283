#include "DocumentRuns.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

// Characters gathered before they are handed on: enough to make the per-call work small
// against the encoding, little enough to stay in the caches.
constexpr qsizetype kRunCharacters = 64 * 1024;

}  // namespace

bool ForEachTextRun(const QTextDocument& document, const std::function<bool(QStringView)>& take)
{
    // Each block's text is appended to one buffer that keeps its storage between runs, so the
    // whole text is never copied at once and the buffer is allocated only once.
    QString run;
    run.reserve(kRunCharacters + 1);
    bool first = true;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        if (!first)
            run += QChar::ParagraphSeparator;
        first = false;
        run += block.text();
        if (run.size() >= kRunCharacters) {
            if (!take(run))
                return false;
            run.resize(0);
        }
    }
    return run.isEmpty() || take(run);
}
