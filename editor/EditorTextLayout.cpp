#include "EditorTextLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

namespace {

// The changes of at most this many blocks are laid out at once; larger ones (a new document, a
// replacement in every line) are laid out by Qt as they come into view.
constexpr int kMostBlocksLaidOut = 64;

}  // namespace

EditorTextLayout::EditorTextLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document), blockCount(document->blockCount())
{
}

bool EditorTextLayout::LaysOutLines()
{
    const QTextOption option = document()->defaultTextOption();
    return option.wrapMode() == QTextOption::NoWrap &&
           !(option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators) && lineWidth > 0;
}

qreal EditorTextLayout::LayOut(const QTextBlock& block) const
{
    const qreal margin = document()->documentMargin();
    QTextLayout* layout = block.layout();
    layout->setTextOption(document()->defaultTextOption());
    layout->beginLayout();
    qreal height = 0;
    qreal width = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
        width = qMax(width, line.naturalTextWidth() + 2 * margin);
    }
    layout->endLayout();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    return width;
}

void EditorTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
    // The width of lines is that of any line Qt's layout made; the changed block's own lines
    // are still those of before the change.
    const bool laidOut = first.isValid() && first.layout()->lineCount() > 0;
    if (laidOut)
        lineWidth = first.layout()->lineAt(0).width();
    const bool oneBlock = first == last && doc->blockCount() == blockCount;
    blockCount = doc->blockCount();

    if (oneBlock && laidOut && LaysOutLines()) {
        const qreal before = blockBoundingRect(first).height();
        if (LayOut(first) > documentSize().width()) {
            // Now the widest line: Qt's layout records that, without any search.
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
            return;
        }
        if (blockBoundingRect(first).height() == before)
            emit updateBlock(first);
        else
            emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
        return;
    }

    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    if (!LaysOutLines() || !first.isValid() || last.blockNumber() - first.blockNumber() >= kMostBlocksLaidOut)
        return;
    // Qt's layout left the changed blocks to be laid out when they are shown: that would search
    // the whole document if the widest line was among them and got narrower.
    const QTextBlock end = doc->findBlock(from + charsAdded).next();
    for (QTextBlock block = first; block.isValid() && block != end; block = block.next()) {
        if (LayOut(block) > documentSize().width())
            block.clearLayout();  // the new widest line: Qt's layout records it when it shows it
    }
}
