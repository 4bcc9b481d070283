// The editor library as the host sees it: its five entry points and their order, the window's
// life, the settings it keeps between loads, and copies of the shared code that are its own.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>

#include "EditorHarness.h"
#include "common/ErrorReport.h"
#include "MessageRecorder.h"
#include "run/SearchRun.h"
#include "TempDir.h"
#include "platform/CharTable.h"

namespace {

using B = QMessageBox;

// The library is loaded before each test, and initialised by the test.
class EditorLibraryTest : public EditorTest {
protected:
    // This takes the place of the base class's set-up. The test's own settings are put in place
    // before the library is loaded, so that it cannot pick up others. The help requests are static
    // and would otherwise carry over from the test before.
    void SetUp() override
    {
        UseOwnSettings();
        EditorLibrary::helpRequests.clear();
        LoadLibrary(false);
    }
    // Loads the library again and initialises it too, so a test can go straight on to opening
    // files. Anything it still knows must then have come from its settings.
    void Reload() { ASSERT_TRUE(LoadLibrary(true)); }
};

TEST_F(EditorLibraryTest, ExportsOnlyItsFiveEntryPoints)
{
    // These are mangled C++ names of shared functions, for instance the ReportError() that the
    // host also calls. A null result means the library does not export its copy, so the copy
    // cannot be mistaken for the host's.
    for (const char* hidden : {"_Z11ReportErrorPKcz", "_Z14InitLineReaderit", "_Z15CurrentRegStatev", "_Z13SetCharLocalePKc"})
        EXPECT_EQ(dlsym(library->handle, hidden), nullptr) << hidden;
    EXPECT_EQ(library->Ed_GetDfltEditor(), BuiltIn);
    EXPECT_EQ(EditorWindow(), nullptr);  // no Ed_Init yet: no window
}

TEST_F(EditorLibraryTest, TheWindowLivesFromInitToUnInit)
{
    EXPECT_TRUE(library->Ed_CanClose());  // no window: nothing to ask
    ASSERT_TRUE(library->Init());
    QMainWindow* window = EditorWindow();
    ASSERT_NE(window, nullptr);
    // Initialising creates the window hidden; the first call to Ed_FindString() shows it.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), &library->host);
    ASSERT_TRUE(library->Ed_Init(nullptr, nullptr));  // a second call keeps the window and its help
    EXPECT_EQ(EditorWindow(), window);

    // With an empty file name the editor shows a new, untitled document.
    library->Ed_FindString("", "", 1, 0, 0, 0, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(EditorCaption(), "Sifton text editor:  Untitled.txt");
    // The request must reach the help function given by the first initialisation, although the
    // second call passed null.
    EditorAction("HelpContents")->trigger();
    ASSERT_EQ(EditorLibrary::helpRequests.size(), 1u);
    EXPECT_EQ(EditorLibrary::helpRequests[0], "The built-in editor window|BltinEd\\The_built-in_editor_window.htm");

    // With false the window stays; with true it is destroyed. A further call with true finds no
    // window and must do nothing.
    library->Ed_UnInit(false);
    EXPECT_EQ(EditorWindow(), window);
    library->Ed_UnInit(true);
    EXPECT_EQ(EditorWindow(), nullptr);
    library->Ed_UnInit(true);
    EXPECT_TRUE(library->Ed_CanClose());
    EXPECT_TRUE(answerer.boxes.empty());
}

TEST_F(EditorLibraryTest, RecentFilesFontAndWordWrapSurviveUnloadingTheLibrary)
{
    ASSERT_TRUE(library->Init());
    std::vector<std::string> paths;
    // The eight files are opened in order and the third once more, so the newest-first order
    // becomes 3, 8, 7, 6, 5, 4, 2, 1. The seven menu items checked after the reload end at file2.
    for (int i = 1; i <= 8; ++i) {
        paths.push_back(dir.Write("file" + std::to_string(i) + ".txt", "text\r\n"));
        library->Ed_FindString(paths.back().c_str(), "", 1, 0, 0, 0, 0);
    }
    library->Ed_FindString(paths[2].c_str(), "", 1, 0, 0, 0, 0);  // back to the front
    // The handler is set before the action is triggered, so that it is there when the dialog
    // opens.
    answerer.OnDialog([](QDialog* dialog) {
        auto* fonts = qobject_cast<QFontDialog*>(dialog);
        ASSERT_NE(fonts, nullptr);
        QFont font("DejaVu Sans Mono");
        font.setPointSize(13);
        font.setBold(true);
        fonts->setCurrentFont(font);
        dialog->accept();
    });
    EditorAction("FormatFont")->trigger();
    Pump(0);
    // A new font changes how the text looks and not the text, so it must not leave the document
    // waiting to be saved.
    EXPECT_FALSE(EditorText()->document()->isModified());
    EditorAction("FormatWordWrap")->trigger();

    Reload();
    library->Ed_FindString("", "", 1, 0, 0, 0, 0);
    QMenu* file = EditorChild<QMenu>("FileMenu");
    // The test does not pop the menu up, so it sends the signal that Qt gives just before a menu
    // is shown.
    emit file->aboutToShow();
    const char* expected[] = {"file3", "file8", "file7", "file6", "file5", "file4", "file2"};
    for (int i = 0; i < 7; ++i) {
        QAction* item = EditorAction(("MRU" + std::to_string(i + 1)).c_str());
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(item->text().toStdString(), dir / (std::string(expected[i]) + ".txt"));
    }
    EXPECT_TRUE(EditorAction("MRUSeparator")->isVisible());
    const QFont font = EditorText()->font();
    EXPECT_EQ(font.family(), "DejaVu Sans Mono");
    EXPECT_EQ(font.pointSize(), 13);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(EditorAction("FormatWordWrap")->isChecked());
    EXPECT_EQ(EditorText()->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // A recent-file item opens its file.
    EditorAction("MRU2")->trigger();
    EXPECT_TRUE(EditorCaption().endsWith("file8.txt"));
}

TEST_F(EditorLibraryTest, TheStatusLineShowsTheCaretAndTheModifiedState)
{
    ASSERT_TRUE(library->Init());
    const std::string path = dir.Write("doc.txt", "one\r\ntwo\r\nthree\r\n");
    library->Ed_FindString(path.c_str(), "o", 2, 0, 0, 2, 1);
    // The "o" is the third character of "two" and the caret stands after it, hence column 4. The
    // line end after "three" does not count as a fourth line.
    EXPECT_EQ(EditorStatus(1), "  Line 2 (of 3), column 4  ");
    EXPECT_FALSE(EditorAction("FileSave")->isEnabled());
    // The match is selected, so the "X" replaces the "o". That is why the column is still 4 and
    // only the modified mark is added.
    EditorText()->textCursor().insertText("X");
    EXPECT_EQ(EditorStatus(1), "  Line 2 (of 3), column 4  (Modified)  ");
    EXPECT_TRUE(EditorAction("FileSave")->isEnabled());
}

TEST_F(EditorLibraryTest, PrintingGoesToTheChosenPrinterAndAboutNamesTheEditor)
{
    ASSERT_TRUE(library->Init());
    const std::string path = dir.Write("doc.txt", "printed text\r\n");
    library->Ed_FindString(path.c_str(), "", 1, 0, 0, 0, 0);
    const std::string pdf = dir / "out.pdf";
    answerer.OnDialog([pdf](QDialog* dialog) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        ASSERT_NE(print, nullptr);
        // The dialog's own choice: its PDF printer, writing to the file named in its field.
        auto* printers = dialog->findChild<QComboBox*>("printers");
        ASSERT_NE(printers, nullptr);
        // The entry is looked up by the part "PDF", so the test does not depend on the full
        // wording of Qt's list.
        const int pdfPrinter = printers->findText("PDF", Qt::MatchContains);
        ASSERT_GE(pdfPrinter, 0);
        printers->setCurrentIndex(pdfPrinter);
        dialog->findChild<QLineEdit*>("filename")->setText(QString::fromStdString(pdf));
        dialog->accept();
    });
    EditorAction("FilePrint")->trigger();
    Pump(0);
    // A PDF file starts with these five characters. The check shows that the output went to the
    // chosen file, and says nothing about how the page looks.
    EXPECT_EQ(ReadFileBytes(pdf).substr(0, 5), "%PDF-");

    QString caption, product, version, focused;
    // -1 is neither Accepted nor Rejected, so the last check also fails if the dialog never
    // appeared.
    int result = -1;
    answerer.OnDialog([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        product = dialog->findChild<QLabel*>("lblProductName")->text();
        version = dialog->findChild<QLabel*>("lblVersion")->text();
        // Enter presses OK: the box opens with OK in the focus, not the web link.
        QWidget* focus = dialog->focusWidget();
        focused = focus ? focus->objectName() : QString();
        QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
        result = dialog->result();
        // If Enter did not close the box, it is closed here, so that the test fails on the result
        // instead of waiting for a dialog nobody answers.
        if (dialog->isVisible())
            dialog->reject();
    });
    EditorAction("HelpAbout")->trigger();
    Pump(0);
    EXPECT_EQ(caption, "About this editor");
    EXPECT_EQ(product, "Sifton Built-in Editor");
    EXPECT_TRUE(version.startsWith("Version ")) << version.toStdString();
    EXPECT_EQ(focused, "btnOK");
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST_F(EditorLibraryTest, UndoTakesBackTheLastChangeAndASecondUndoPutsItBackHoweverItIsChosen)
{
    ASSERT_TRUE(library->Init());
    const std::string path = dir.Write("doc.txt", "middle\r\n");
    library->Ed_FindString(path.c_str(), "", 1, 0, 0, 0, 0);
    Pump(0);
    QMainWindow* window = EditorWindow();
    ASSERT_NE(window, nullptr);
    // Key presses and shortcuts reach the text only in the active window and with the focus on it,
    // so both are set before the ways that use keys.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QPlainTextEdit* text = EditorText();
    text->setFocus();
    auto* toolBar = EditorChild<QToolBar>("ToolBar");
    ASSERT_NE(toolBar, nullptr);

    const struct {
        const char* way;
        std::function<void()> undo;
    } ways[] = {
        {"menu action", [] { EditorAction("EditUndo")->trigger(); }},
        {"Ctrl+Z", [text] { QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier); }},
        {"tool bar button",
         [toolBar] { QTest::mouseClick(toolBar->widgetForAction(EditorAction("EditUndo")), Qt::LeftButton); }},
    };
    // setPlainText() clears the undo history, so each way starts with nothing to undo from the one
    // before.
    for (const auto& way : ways) {
        // Two separate changes: one at the start, one at the end.
        text->setPlainText("middle");
        QTextCursor cursor(text->document());
        cursor.insertText("start ");
        // Moving to the other end keeps the two insertions apart; Qt may join adjoining ones into
        // a single undo step, and then one undo would remove both.
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(" end");
        ASSERT_EQ(text->toPlainText(), "start middle end");
        way.undo();
        EXPECT_EQ(text->toPlainText(), "start middle") << way.way;
        way.undo();
        // A plain undo stack would go on to remove "start " here. The editor's Undo goes back and
        // forth over the last change only, so the third call takes " end" away again.
        EXPECT_EQ(text->toPlainText(), "start middle end") << way.way << ": a second undo puts it back";
        way.undo();
        EXPECT_EQ(text->toPlainText(), "start middle") << way.way;
        // The redo keys take back that undo, and do nothing more.
        QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(text->toPlainText(), "start middle end") << way.way;
        QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(text->toPlainText(), "start middle end") << way.way;
    }
    EXPECT_EQ(EditorAction("EditUndo")->statusTip(), "Undo last action - click again to Redo");
}

// A host in the middle of a search run: at a dispatch point the editor opens a file and its
// window is destroyed and made again. Its line reader, registry layer, message box and
// character table are its own, so the host's run ends as if nothing had happened.
class EditorHost : public TSearchHost {
public:
    void DispatchPending(DispatchPoint point) override
    {
        // The work is done once, at the first progress point. A host without a library does
        // nothing here, which gives the undisturbed run to compare with.
        if (point != DispatchPoint::Progress || !library || done)
            return;
        // Set before the work starts, so a further call during it returns at once.
        done = true;
        library->Ed_FindString(editorFile.c_str(), "needle", 3, 0, 0, 0, 6);
        // The window is destroyed and made anew between two opens, so the run has to survive the
        // editor's clean-up as well as its start. The selection is read after the second open.
        library->Ed_UnInit(true);
        library->Init();
        library->Ed_FindString(editorFile.c_str(), "needle", 3, 0, 0, 0, 6);
        selected = EditorText()->textCursor().selectedText().toStdString();
        // This calls the host's own copy, so the message must arrive at the host's recorder and
        // not at the editor's box.
        ReportError("host message %d", 1);
    }
    EditorLibrary* library = nullptr;
    std::string editorFile;
    std::string selected;
    bool done = false;
};

class ListSink : public TOutputSink {
public:
    void ClearEntries() override { entries.clear(); }
    // The text is copied into a string, as the view need not outlive the call.
    void AddEntry(std::string_view text, const TSFListData*) override { entries.emplace_back(text); }
    bool Empty() const override { return entries.empty(); }
    std::vector<std::string> entries;
};

// Each call has its own sink and run, so two results differ only through what the host did in the
// meantime.
std::vector<std::string> RunSearch(const TempDir& dir, EditorHost& host)
{
    ListSink sink;
    TSearchRun run(sink, host);
    TSFTextSeek seek(run);
    TSearchRequest request{"needle", "*.txt", dir / "tree", 0};
    run.RunSearch(request, seek, 0, false);
    return sink.entries;
}

TEST_F(EditorLibraryTest, AHostInTheMiddleOfASearchRunSharesNoStateWithTheEditor)
{
    std::string lines;
    // Every seventh line matches, from 0 to 2996, which gives 429 lines. The same text is written
    // in UTF-16 and in single bytes, so the run has to read both kinds of file.
    for (int i = 0; i < 3000; ++i)
        lines += (i % 7 == 0 ? "a needle at " : "nothing at ") + std::to_string(i) + "\r\n";
    dir.Write("tree/wide.txt", Utf16le(lines));
    dir.Write("tree/narrow.txt", lines);
    SetCharLocale("C");
    MessageRecorder hostBoxes;
    EditorHost quiet;
    const std::vector<std::string> expected = RunSearch(dir, quiet);
    // The two files hold 858 matching lines. The lower bound makes sure that the comparison below
    // is not between two nearly empty lists.
    ASSERT_GT(expected.size(), 800u);

    ASSERT_TRUE(library->Init());
    EditorHost host;
    host.library = library.get();
    // The editor's file lies outside "tree", so it adds nothing to the host's search and both runs
    // read the same files.
    host.editorFile = dir.Write("other.txt", Utf16le("first\r\nsecond\r\nthe needle here\r\n"));
    EXPECT_EQ(RunSearch(dir, host), expected);
    EXPECT_TRUE(host.done);
    EXPECT_EQ(host.selected, "needle");
    // The host's character table must still be the one set before the run, although the editor was
    // initialised twice since then.
    EXPECT_EQ(CharLocaleName(), std::string("C"));
    // Exactly one message, the host's own, may reach the recorder, and none may reach the editor's
    // list of boxes.
    ASSERT_EQ(hostBoxes.Count(), 1u);
    EXPECT_EQ(hostBoxes.Texts()[0], "host message 1");
    EXPECT_TRUE(answerer.boxes.empty());
}

}  // namespace
