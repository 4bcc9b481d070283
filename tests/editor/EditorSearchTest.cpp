// Searching in the editor: the host's request (byte columns of the file), Find next, the
// find/replace dialog with match case and whole word, replace and replace all; go to line.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EditorHarness.h"
#include "TempDir.h"

namespace {

using B = QMessageBox;

constexpr std::uint32_t kIgnoreCase = 0x1;
constexpr std::uint32_t kWholeWord = 0x2;
constexpr std::uint32_t kRegExpr = 0x10;

class EditorSearch : public EditorTest {
protected:
    void Find(const std::string& path, const char* text, int line, std::uint32_t options = 0, int column = 0,
              int length = -1, std::uint16_t format = 0)
    {
        library->Ed_FindString(path.c_str(), text, line, options, format, column,
                               length < 0 ? static_cast<int>(strlen(text)) : length);
        Pump(0);
    }
    static QString Selected() { return EditorText()->textCursor().selectedText(); }
    static int CaretLine() { return EditorText()->textCursor().blockNumber() + 1; }
    static int SelectionColumn()
    {
        const QTextCursor cursor = EditorText()->textCursor();
        return cursor.selectionStart() - cursor.block().position();
    }
    static QDialog* FindDialog() { return EditorChild<QDialog>("frmFindReplace"); }
    template <typename T>
    static T* InDialog(const char* name)
    {
        return FindDialog()->findChild<T*>(name);
    }
    // Opens the dialog in Find (or Replace) mode and sets its boxes.
    static void Dialog(bool find, const QString& text, bool matchCase, bool wholeWord, const QString& with = {})
    {
        EditorAction(find ? "EditFind" : "EditReplace")->trigger();
        Pump(0);
        InDialog<QComboBox>("cboFind")->setEditText(text);
        InDialog<QComboBox>("cboReplace")->setEditText(with);
        InDialog<QCheckBox>("chkCase")->setChecked(matchCase);
        InDialog<QCheckBox>("chkWholeWord")->setChecked(wholeWord);
    }
    static void Click(const char* button)
    {
        InDialog<QPushButton>(button)->click();
        Pump(0);
    }
};

TEST_F(EditorSearch, TheHostsRequestSelectsTheMatchFromItsLineOn)
{
    const std::string path = dir.Write("doc.txt", "foo one\r\nnone here\r\nsome Foo and foo\r\nlast foo\r\n");
    Find(path, "foo", 3, kIgnoreCase);
    EXPECT_EQ(CaretLine(), 3);
    EXPECT_EQ(Selected(), "Foo");
    Find(path, "foo", 3);  // match case
    EXPECT_EQ(SelectionColumn(), 13);
    EXPECT_TRUE(answerer.boxes.empty());

    // Nothing from the line to the end: the user is told, the caret stays at the line's start.
    Find(path, "here", 3);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].caption, "Find/Replace");
    EXPECT_EQ(answerer.boxes[0].text, "Document searched - could not find more \"here\"");
    EXPECT_FALSE(EditorText()->textCursor().hasSelection());
    EXPECT_EQ(CaretLine(), 3);
    EXPECT_EQ(SelectionColumn(), 0);
}

TEST_F(EditorSearch, MatchColumnsAreBytesOfTheFileAndSelectTheRightCharacters)
{
    // A UTF-8 line with accented letters (two bytes each) and a four-byte character before the match.
    const std::string line = "caf\xC3\xA9 cr\xC3\xA8me \xF0\x9F\x98\x80 br\xC3\xBBl\xC3\xA9" "e target";
    const std::string path = dir.Write("utf8.txt", "\xEF\xBB\xBF" + std::string(130, 'h') + "\n" + line + "\n");
    const int column = static_cast<int>(line.find("br"));
    Find(path, "br.l.e", 2, kRegExpr, column, 8);
    EXPECT_EQ(Selected(), QString::fromUtf8("br\xC3\xBBl\xC3\xA9" "e"));

    Find(path, "cr\xC3\xA8me", 2, 0, static_cast<int>(line.find("cr")), 6);
    EXPECT_EQ(Selected(), QString::fromUtf8("cr\xC3\xA8me"));

    // In an 8-bit file a byte is a character.
    const std::string latin = dir.Write("latin.txt", "x\r\ncaf\xE9 target\r\n");
    Find(latin, "t.rget", 2, kRegExpr, 5, 6, 0x8);
    EXPECT_EQ(Selected(), "target");
    EXPECT_TRUE(answerer.boxes.empty());
}

TEST_F(EditorSearch, FindNextCyclesThroughTheMatchesAndWrapsWithoutAMessage)
{
    const std::string path = dir.Write("doc.txt", "a x\r\nb x\r\nc x\r\n");
    // A regular-expression result is selected by its columns; Find next looks for its text.
    Find(path, "x", 2, kRegExpr, 2, 1);
    EXPECT_EQ(CaretLine(), 2);
    QAction* next = EditorAction("EditFindNext");
    next->trigger();
    EXPECT_EQ(CaretLine(), 3);
    next->trigger();
    EXPECT_EQ(CaretLine(), 1);
    EXPECT_EQ(Selected(), "x");
    next->trigger();
    EXPECT_EQ(CaretLine(), 2);
    EXPECT_TRUE(answerer.boxes.empty());
}

TEST_F(EditorSearch, FindNextWithoutSearchTextSaysSo)
{
    library->Ed_FindString("", "", 1, 0, 0, 0, 0);
    EditorAction("EditFindNext")->trigger();
    Pump(0);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "There is no search text to look for");
}

TEST_F(EditorSearch, TheDialogFindsWithMatchCaseAndWholeWordAndStopsWhereItBegan)
{
    const std::string path = dir.Write("doc.txt", "Word words\r\nword\r\nsword WORD\r\nword again\r\n");
    Find(path, "", 3);  // caret at the start of line 3
    Dialog(true, "word", true, true);
    EXPECT_FALSE(InDialog<QPushButton>("btnReplace")->isEnabled());
    EXPECT_FALSE(InDialog<QComboBox>("cboReplace")->isEnabled());
    EXPECT_EQ(FindDialog()->windowTitle(), "Find");
    Click("btnFind");
    EXPECT_EQ(CaretLine(), 4);
    Click("btnFind");  // wraps to the top; "Word" and "words" do not count
    EXPECT_EQ(CaretLine(), 2);
    EXPECT_EQ(SelectionColumn(), 0);
    Click("btnFind");  // back at the start: searched, closed, caret where it began
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "Document searched - could not find more \"word\"");
    EXPECT_FALSE(FindDialog()->isVisible());
    EXPECT_EQ(CaretLine(), 3);
    EXPECT_FALSE(EditorText()->textCursor().hasSelection());

    // Without match case and whole word, "sword" and "WORD" are found too.
    Dialog(true, "word", false, false);
    Click("btnFind");
    EXPECT_EQ(CaretLine(), 3);
    EXPECT_EQ(SelectionColumn(), 1);
    Click("btnFind");
    EXPECT_EQ(Selected(), "WORD");
}

TEST_F(EditorSearch, ReplaceReplacesTheSelectionAndReplaceAllEachMatchOnce)
{
    const std::string path = dir.Write("doc.txt", "cat dog\r\ncat cat\r\nCat\r\n");
    Find(path, "dog", 1);
    Dialog(false, "cat", true, false, "a cat");
    EXPECT_EQ(FindDialog()->windowTitle(), "Replace");
    EXPECT_FALSE(InDialog<QPushButton>("btnFind")->isEnabled());
    // The selection ("dog") is replaced whatever it holds; then the next match is selected.
    Click("btnReplace");
    EXPECT_EQ(EditorText()->document()->firstBlock().text(), "cat a cat");
    EXPECT_EQ(CaretLine(), 2);
    EXPECT_EQ(Selected(), "cat");

    // Replace All: every match once (the replacement holds the search text), no message.
    Click("btnReplaceAll");
    EXPECT_EQ(EditorText()->toPlainText(), "a cat a a cat\na cat a cat\nCat");
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_FALSE(FindDialog()->isVisible());
    EXPECT_TRUE(EditorAction("FileSave")->isEnabled());
}

TEST_F(EditorSearch, TheDialogKeepsItsOptionsAndHistoriesAcrossLibraryLoads)
{
    const std::string path = dir.Write("doc.txt", "alpha beta\r\n");
    Find(path, "", 1);
    Dialog(true, "beta", true, true);
    Click("btnFind");
    InDialog<QComboBox>("cboFind")->setFocus();
    InDialog<QPushButton>("btnFind")->setFocus();  // leaving the box puts its text in the history
    Pump(0);
    library.reset();
    library = std::make_unique<EditorLibrary>();
    ASSERT_TRUE(library->Init());
    Find(path, "", 1);
    EditorAction("EditFind")->trigger();
    Pump(0);
    EXPECT_TRUE(InDialog<QCheckBox>("chkCase")->isChecked());
    EXPECT_TRUE(InDialog<QCheckBox>("chkWholeWord")->isChecked());
    ASSERT_GE(InDialog<QComboBox>("cboFind")->count(), 1);
    EXPECT_EQ(InDialog<QComboBox>("cboFind")->itemText(0), "beta");
}

void PressKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
}

TEST_F(EditorSearch, GoToLineTakesOnlyANumberInRangeAndSelectsTheLine)
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    const std::string path = dir.Write("ten.txt", text);
    Find(path, "", 1);
    QString range;
    answerer.Answer({B::Ok, B::Ok, B::Ok});
    answerer.OnDialog([&](QDialog* dialog) {
        range = dialog->findChild<QLabel*>("lblRange")->text();
        auto* field = dialog->findChild<QLineEdit*>("edLineNo");
        auto* ok = dialog->findChild<QPushButton*>("btnOK");
        EXPECT_EQ(field->maxLength(), 7);
        ok->click();  // empty: 0 is out of range
        PressKey(field, Qt::Key_1, "1");
        PressKey(field, Qt::Key_A, "a");  // refused
        PressKey(field, Qt::Key_1, "1");
        EXPECT_EQ(field->text(), "11");
        PressKey(field, Qt::Key_Return, "\r");  // 11 is out of range
        field->setText("1x");                    // as if pasted
        ok->click();
        field->setText("10");
        PressKey(field, Qt::Key_Return, "\r");
    });
    EditorAction("EditGoto")->trigger();
    Pump(0);
    EXPECT_EQ(range, "(between 1 and 10)");
    ASSERT_EQ(answerer.boxes.size(), 3u);
    EXPECT_EQ(answerer.boxes[0].text, "The line number you entered (0) is out of range. It must be between 1 and 10");
    EXPECT_EQ(answerer.boxes[1].text, "The line number you entered (11) is out of range. It must be between 1 and 10");
    EXPECT_EQ(answerer.boxes[2].text, "***Cannot convert \"1x\" to a number!\n'1x' is not a valid integer value");
    EXPECT_EQ(CaretLine(), 10);
    EXPECT_EQ(Selected(), "line 10");

    // Cancel leaves the caret where it is.
    answerer.OnDialog([](QDialog* dialog) { dialog->reject(); });
    EditorAction("EditGoto")->trigger();
    Pump(0);
    EXPECT_EQ(Selected(), "line 10");
}

}  // namespace
