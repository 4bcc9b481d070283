// Lines edited in the editor are laid out as Qt's plain-text editor lays them out, the widest
// line's growth widens the scroll range, and a narrower widest line keeps the view as it was.
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EditorHarness.h"

namespace {

class EditorLayout : public EditorTest {};

// One edit, made the same way in the editor and in a stock plain-text editor.
struct LayoutEdit {
    const char* name;
    int line, column;  // where the caret goes (from 0)
    std::function<void(QTextCursor&)> edit;
    bool widens;       // the edited line is the widest the layouts have seen
};

void ExpectSameLayout(QPlainTextEdit* editor, QPlainTextEdit* stock)
{
    QTextDocument* ours = editor->document();
    QTextDocument* theirs = stock->document();
    ASSERT_EQ(ours->blockCount(), theirs->blockCount());
    for (QTextBlock a = ours->begin(), b = theirs->begin(); a.isValid(); a = a.next(), b = b.next()) {
        SCOPED_TRACE(a.blockNumber());
        ASSERT_EQ(a.text(), b.text());
        // Each is laid out the moment it is asked for: compare the geometry both give.
        EXPECT_EQ(ours->documentLayout()->blockBoundingRect(a), theirs->documentLayout()->blockBoundingRect(b));
        ASSERT_EQ(a.layout()->lineCount(), b.layout()->lineCount());
        EXPECT_EQ(a.layout()->lineAt(0).naturalTextWidth(), b.layout()->lineAt(0).naturalTextWidth());
        EXPECT_EQ(a.layout()->lineAt(0).position(), b.layout()->lineAt(0).position());
    }
    // The caret in the text: the views may be scrolled sideways apart (the scroll ranges differ).
    auto caret = [](QPlainTextEdit* widget) {
        return widget->cursorRect().translated(widget->horizontalScrollBar()->value(), 0);
    };
    EXPECT_EQ(caret(editor), caret(stock));
}

TEST_F(EditorLayout, EditedLinesAreLaidOutAsQtLaysThemOutAndTheWidestOnlyWidensTheView)
{
    // The widest line is wider than the view.
    std::string text = "short\nthe widest line of them all" + std::string(100, '.') + "\nmiddle line\n";
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\n";
    Open(dir.Write("lines.txt", text));
    QPlainTextEdit* editor = EditorText();
    QPlainTextEdit stock;
    stock.setLineWrapMode(QPlainTextEdit::NoWrap);
    stock.setFont(editor->font());
    stock.resize(editor->size());
    stock.show();
    stock.setPlainText(editor->toPlainText());
    Pump(0);

    const std::string wider = "now this line is wider than all the others" + std::string(200, '-');
    auto type = [](const char* typed) { return [typed](QTextCursor& c) { c.insertText(typed); }; };
    auto backspaces = [](int count) {
        return [count](QTextCursor& c) {
            for (int i = 0; i < count; ++i)
                c.deletePreviousChar();
        };
    };
    const LayoutEdit edits[] = {
        {"the widest line grows", 1, 127, type(" and then some"), true},
        {"the widest line shrinks", 1, 141, backspaces(9), false},
        {"an Enter splits the widest line", 1, 10, [](QTextCursor& c) { c.insertBlock(); }, false},
        {"a Backspace joins two lines", 2, 0, backspaces(1), false},
        {"a short line grows, still not the widest", 0, 5, type("er"), false},
        {"a pasted line end and text", 3, 4, type("ab\ncd"), false},
        {"a short line becomes the widest", 4, 0, type(wider.c_str()), true},
    };
    for (const LayoutEdit& e : edits) {
        SCOPED_TRACE(e.name);
        const qreal widthBefore = editor->document()->documentLayout()->documentSize().width();
        for (QPlainTextEdit* widget : {editor, &stock}) {
            QTextCursor cursor(widget->document()->findBlockByNumber(e.line));
            cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, e.column);
            e.edit(cursor);
            widget->setTextCursor(cursor);
        }
        Pump(0);
        ExpectSameLayout(editor, &stock);
        const qreal width = editor->document()->documentLayout()->documentSize().width();
        if (e.widens) {
            EXPECT_GT(width, widthBefore);
            EXPECT_EQ(width, stock.document()->documentLayout()->documentSize().width());
        } else {
            EXPECT_EQ(width, widthBefore);
        }
    }
}

}  // namespace
