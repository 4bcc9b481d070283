// A double click on a listed line opens the file in the built-in editor, which the program
// loads from its folder at the first opening: at the line, with the match selected.
#include <QClipboard>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "EditorHandoffFixture.h"
#include "editorchoice/EditorOpening.h"
#include "outlist/OutputListView.h"

namespace {

// Finds the editor by object names, since its window comes from a library loaded at run time. The
// result is null when no top-level window is named frmEdit, or when that window has no RichEdit
// child.
QPlainTextEdit* EditorText()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "frmEdit")
            return widget->findChild<QPlainTextEdit*>("RichEdit");
    return nullptr;
}

class EditorDoubleClick : public EditorHandoffTest {
protected:
    // The tests read the list right after this call, so they rely on the search being over when
    // the click returns.
    void Search(const std::string& text, bool filenameOnly)
    {
        window->cboSearchString->setEditText(QString::fromStdString(text));
        window->cboFileSpec->setEditText("*.txt");
        window->cboStartDirs->setEditText(QString::fromStdString(dir / "tree"));
        window->chFilenameOnly->setChecked(filenameOnly);
        QTest::mouseClick(SearchButton(), Qt::LeftButton);
    }
    // An entry that is not listed fails the check without stopping the test; the result is then
    // the number of entries, one past the last row.
    int RowOf(const std::string& entry)
    {
        std::vector<std::string> entries = Entries();
        auto found = std::find(entries.begin(), entries.end(), entry);
        EXPECT_NE(found, entries.end()) << entry;
        return static_cast<int>(found - entries.begin());
    }
    void DoubleClick(int row)
    {
        QModelIndex index = window->listModel->index(row, 0);
        QPoint centre = window->LineList->visualRect(index).center();
        // A user's double click reaches the widget as a plain click followed by the double click
        // event, so both go to the same point.
        QTest::mouseClick(window->LineList->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(window->LineList->viewport(), Qt::LeftButton, {}, centre);
        QApplication::processEvents();
    }
};

TEST_F(EditorDoubleClick, OpensTheBuiltInEditorAtTheLineWithTheMatchSelected)
{
    // The match is in the third line. Text blocks count from 0, hence block number 2 below.
    const std::string file = dir.Write("tree/a.txt", "first line\nsecond line\nthird line with needle here\nlast\n");
    StoreEditor(BuiltIn, "");
    Open();
    window->show();
    struct Case {
        const char* name;
        bool filenameOnly;
        std::string entry;
        bool selected;
    };
    // The cases share one window, so the last one also shows that no selection is left over from
    // the case before.
    const Case cases[] = {
        {"match line", false, "3\tthird line with needle here", true},
        {"location line", false, file + " (ascii, Unix)", true},
        {"file names only", true, file + " (ascii, Unix)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Search("needle", c.filenameOnly);
        boxes.Clear();
        DoubleClick(RowOf(c.entry));
        QPlainTextEdit* text = EditorText();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->window()->isVisible());
        EXPECT_EQ(text->textCursor().blockNumber(), 2);
        EXPECT_EQ(text->textCursor().selectedText().toStdString(), c.selected ? "needle" : "");
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "needle");
        // The text after << is evaluated only when the check fails, so Texts()[0] is not touched
        // while the list is empty.
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    }
    EXPECT_TRUE(editorHandoff.editorLibLoaded);
    EXPECT_EQ(editorHandoff.boundKind, BuiltIn);
    // An unchanged document lets the main window close; its end destroys the editor's window.
    EXPECT_TRUE(window->close());
    Close();
    EXPECT_EQ(EditorText(), nullptr);
}

}  // namespace
