#pragma once
// The editor's document layout: Qt's plain-text layout, except for one thing. When the widest
// line laid out so far gets narrower (a Backspace in it, an Enter that splits it), Qt's layout
// looks through every block of the document for the new widest one, giving every block a layout
// object on the way: seconds and hundreds of megabytes on a file of a million lines, at every
// such key. Here the lines of a block changed by an edit that does not make it the widest are
// laid out the same way but without that search; the width the layout reports (the horizontal
// scroll range) then stays that of the widest line seen, until the next full relayout.
// Wrapped text is left to Qt's layout as it is.

#include <QPlainTextDocumentLayout>

class QTextBlock;

class EditorTextLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    explicit EditorTextLayout(QTextDocument* document);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Whether this layout lays out lines itself: unwrapped lines of a known width.
    bool LaysOutLines();
    // Lays out `block` as Qt's layout does; returns its width as Qt's layout counts it.
    qreal LayOut(const QTextBlock& block) const;

    int blockCount = 1;      // the document's blocks after the last change
    qreal lineWidth = -1;    // the width Qt's layout gives to lines, once seen
};
