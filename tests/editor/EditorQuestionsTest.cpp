// The editor's questions: Save As onto a file of another format, unsaved changes before
// opening, closing and the host's close, a file changed on disk; and saves that fail.
#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "EditorHarness.h"
#include "TempDir.h"

namespace {

using namespace std::string_literals;
using B = QMessageBox;

// Serves as the first line of most documents here, so the line that differs between versions is
// the second, block number 1. Text typed at the start of the document lands in front of it, hence
// expected bytes such as "new " + kHead.
const std::string kHead(130, 'h');

// Moves the file's modification time on, as another program's save would.
void TouchLater(const std::string& path, const std::string& bytes)
{
    // The old time has to be read before fopen, because opening with "wb" truncates the file and
    // changes its time. The new time is the old one plus 5 seconds, so it differs even when both
    // writes fall within the same second; two calls in a row move it about 10 seconds.
    struct stat st {};
    stat(path.c_str(), &st);
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    struct timeval times[2] = {{st.st_mtim.tv_sec + 5, 0}, {st.st_mtim.tv_sec + 5, 0}};
    utimes(path.c_str(), times);
}

// A small file system of its own, for saves that fail (mounting needs the superuser).
class ScratchMount {
public:
    // The folder must already exist. When the mount is refused, `mounted` stays false and the path
    // remains an ordinary folder, so callers have to check the flag.
    ScratchMount(const std::string& path, const char* options) : path(path)
    {
        mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
    }
    // MNT_DETACH takes the mount out of the tree at once even if a file on it is still open, so
    // the temporary folder around it can be removed afterwards.
    ~ScratchMount()
    {
        if (mounted)
            umount2(path.c_str(), MNT_DETACH);
    }
    // A remount changes the flags of the existing mount and keeps its contents, so files needed by
    // a test must be written before this call.
    bool MakeReadOnly() { return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    bool mounted = false;

private:
    std::string path;
};

// A modal box blocks inside the call that raised it, so each test queues its answer first and only
// then triggers the action.
class EditorQuestions : public EditorTest {
protected:
    // textCursor() returns a copy, but inserting through it edits the document itself and marks it
    // modified.
    static void Type(const QString& text) { EditorText()->textCursor().insertText(text); }
    // Save As, choosing `path` in the file dialog.
    void SaveAs(const std::string& path)
    {
        // Queued before the trigger below, since that call returns only once the dialog has
        // closed.
        answerer.OnDialog([path](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            // A failing ASSERT leaves only this lambda, not the test. The dialog is then still
            // open, and the answerer rejects it on a later poll if no other handler is queued.
            ASSERT_NE(files, nullptr);
            // Typed into the name field, as a user would.
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path));
            // accept() is protected in QFileDialog but public in QDialog; the call through the
            // base still reaches the QFileDialog override.
            static_cast<QDialog*>(files)->accept();
        });
        EditorAction("FileSaveAs")->trigger();
        Pump(0);
    }
};

TEST_F(EditorQuestions, SaveAsOntoAFileOfAnotherFormatAsksAndHonoursEachAnswer)
{
    struct Case {
        B::StandardButton answer;
        std::string written;  // what the target holds afterwards
        const char* caption;  // how the editor's caption ends
    };
    // Differs from the document in both encoding and line ends: UTF-16 with CRLF here, ascii with
    // LF there.
    const std::string existing = Utf16le(kHead + "\r\nold\r\n");
    // Yes converts the document to the target's format, so its LF becomes CRLF and each character
    // two bytes. No writes the document's own bytes. Cancel leaves the target untouched and the
    // caption still naming doc.txt.
    const Case cases[] = {
        {B::Yes, Utf16le(kHead + "\r\nnew\r\n"), "(Unicode, little-endian, with Byte Order Mark)"},
        {B::No, kHead + "\nnew\n", "(ascii, Unix)"},
        {B::Cancel, existing, "doc.txt (ascii, Unix)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Both files are written anew for each case, because the Yes and No cases overwrite the
        // target.
        const std::string doc = dir.Write("doc.txt", kHead + "\nnew\n");
        const std::string target = dir.Write("target.txt", existing);
        Open(doc);
        answerer.boxes.clear();
        answerer.Answer({c.answer});
        SaveAs(target);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].caption, "File format clash");
        EXPECT_EQ(answerer.boxes[0].text.toStdString(),
                  "\"" + target + "\" already exists and is of different format (Unicode, little-endian, with Byte "
                  "Order Mark) to the file you are currently editing (ascii, Unix)\n\nWould you like the new file to "
                  "maintain its existing format (Yes), or take on the format of the file you are currently editing "
                  "(No)?  Click Cancel to abort this file save");
        EXPECT_EQ(ReadFileBytes(target), c.written);
        EXPECT_TRUE(EditorCaption().endsWith(c.caption)) << EditorCaption().toStdString();
        // Takes the editor down and initialises it again without unloading the library, so the
        // next case does not start from the document saved in this one.
        library->Ed_UnInit(true);
        library->Init();
    }
}

TEST_F(EditorQuestions, SaveAsOntoABinaryFileOrANewNameAsksAboutTheFormat)
{
    const std::string doc = dir.Write("doc.txt", Utf16le(kHead + "\r\ntext\r\n"));
    const std::string binary = "\x01\x02\x03\x04\x05\x06"s;
    const std::string target = dir.Write("target.bin", binary);
    Open(doc);
    // For a binary target No aborts the save, unlike the clash of two text formats, where No means
    // the document's format.
    answerer.Answer({B::No});
    SaveAs(target);
    EXPECT_EQ(ReadFileBytes(target), binary);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(),
              "\"" + target + "\" already exists and has an invalid format (binary). \n\nWould you like this file to "
              "take on the format of the file you are currently editing (Yes), or would you like to abort the file "
              "save (No)?");
    answerer.Answer({B::Yes});
    SaveAs(target);
    EXPECT_EQ(ReadFileBytes(target), Utf16le(kHead + "\r\ntext\r\n"));

    // A new name: keep the document's format (Yes) or save it as standard ascii (No).
    answerer.Answer({B::No});
    SaveAs(dir / "fresh.txt");
    // The two boxes about target.bin are still recorded, so the new question is the last one.
    EXPECT_EQ(answerer.boxes.back().text.toStdString(),
              "You are saving to \"" + (dir / "fresh.txt") + "\"\nThe file you are currently editing is of type "
              "Unicode, little-endian, with Byte Order Mark\n\nWould you like the new file to keep this format (Yes), "
              "or would you like to save it as standard ascii (No)?");
    // Saving as ascii drops the byte order mark and the zero bytes but keeps the CRLF line ends.
    EXPECT_EQ(ReadFileBytes(dir / "fresh.txt"), kHead + "\r\ntext\r\n");
    EXPECT_TRUE(EditorCaption().endsWith("fresh.txt")) << EditorCaption().toStdString();
}

TEST_F(EditorQuestions, UnsavedChangesAreAskedAboutBeforeAnotherFileOpens)
{
    const std::string first = dir.Write("first.txt", kHead + "\r\none\r\n");
    const std::string second = dir.Write("second.txt", kHead + "\r\ntwo words\r\n");
    Open(first);
    Type("changed ");
    answerer.Answer({B::Cancel});
    // Cancel has to drop the whole request: the first file stays open and nothing gets selected.
    Open(second, 0, 2, "words");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].caption, "Save file?");
    EXPECT_EQ(answerer.boxes[0].text, "\"first.txt\" has changed. Save changes?");
    EXPECT_TRUE(EditorCaption().endsWith("first.txt"));
    EXPECT_FALSE(EditorText()->textCursor().hasSelection());

    answerer.Answer({B::No});
    Open(second, 0, 2, "words");
    EXPECT_TRUE(EditorCaption().endsWith("second.txt"));
    EXPECT_EQ(EditorText()->textCursor().selectedText(), "words");
    EXPECT_EQ(ReadFileBytes(first), kHead + "\r\none\r\n");
}

TEST_F(EditorQuestions, ClosingTheWindowAndTheHostsCloseAskAboutUnsavedChanges)
{
    const std::string path = dir.Write("doc.txt", kHead + "\r\none\r\n");
    Open(path);
    Type("new ");
    answerer.Answer({B::Cancel});
    EditorAction("FileExit")->trigger();
    Pump(0);
    EXPECT_TRUE(EditorWindow()->isVisible());

    answerer.Answer({B::Cancel});
    EXPECT_FALSE(library->Ed_CanClose());
    EXPECT_EQ(answerer.boxes.back().text, "*** This will close the editor ***\n\"doc.txt\" has changed. Save changes?");

    answerer.Answer({B::Yes});
    EXPECT_TRUE(library->Ed_CanClose());
    EXPECT_EQ(ReadFileBytes(path), "new " + kHead + "\r\none\r\n");
    EXPECT_TRUE(library->Ed_CanClose());  // nothing left to ask
    // Counted here so that the check below covers only the question raised by closing the window.
    const std::size_t asked = answerer.boxes.size();

    Type("more ");
    answerer.Answer({B::No});
    EditorAction("FileExit")->trigger();
    Pump(0);
    EXPECT_FALSE(EditorWindow()->isVisible());
    EXPECT_EQ(answerer.boxes.size(), asked + 1);
    // "new " was saved by the earlier Yes; "more " was discarded by the No.
    EXPECT_EQ(ReadFileBytes(path), "new " + kHead + "\r\none\r\n");
}

TEST_F(EditorQuestions, AFileChangedOnDiskIsOfferedForReloadWhenTheWindowIsActivated)
{
    const std::string path = dir.Write("doc.txt", kHead + "\r\nfirst\r\n");
    Open(path);
    // The date is unchanged since the file was opened, so this activation must stay silent.
    ActivateEditor();
    EXPECT_TRUE(answerer.boxes.empty());

    TouchLater(path, kHead + "\r\nsecond\r\n");
    answerer.Answer({B::Yes});
    ActivateEditor();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].caption, "Sifton");
    EXPECT_EQ(answerer.boxes[0].text.toStdString(), "File \"" + path + "\" date/time has changed. Reload?");
    EXPECT_EQ(EditorText()->document()->findBlockByNumber(1).text(), "second");
    EXPECT_FALSE(EditorText()->document()->isModified());

    TouchLater(path, kHead + "\r\nthird\r\n");
    answerer.Answer({B::No});
    ActivateEditor();
    // Boxes add up over the test: one from the first change, one from this.
    EXPECT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(EditorText()->document()->findBlockByNumber(1).text(), "second");
    // After a refused reload the text no longer matches the disk, so the document counts as
    // modified. The next activation asks nothing, because the same change is offered only once.
    EXPECT_TRUE(EditorText()->document()->isModified());
    ActivateEditor();
    EXPECT_EQ(answerer.boxes.size(), 2u);
}

TEST_F(EditorQuestions, ASaveKeepsTheFilesPermissions)
{
    const std::string path = dir.Write("doc.txt", kHead + "\r\none\r\n");
    // With the usual umask of 022 a newly created file would get 0644, so a save that lost the old
    // mode would show.
    chmod(path.c_str(), 0640);
    Open(path);
    Type("x");
    EditorAction("FileSave")->trigger();
    Pump(0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(path), "x" + kHead + "\r\none\r\n");
}

TEST_F(EditorQuestions, AFailedSaveLeavesTheFileAsItWasAndTheDocumentModified)
{
    struct Case {
        const char* name;
        const char* mountOptions;
        bool readOnly;
        const char* message;
    };
    // The first save fails on opening and the second while writing: 200000 characters cannot fit
    // into 64k.
    const Case cases[] = {
        {"read-only folder", "size=1m", true, "Could not open file"},
        {"full file system", "size=64k", false, "Ascii writer (qputs) could not write to disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.MakeDir(c.name);
        ScratchMount scratch(folder, c.mountOptions);
        // The read-only case can fall back on folder permissions, but a full disk needs the mount.
        // The skip ends the whole test, after the read-only case has already run.
        if (!scratch.mounted && !c.readOnly)
            GTEST_SKIP() << "a small file system cannot be mounted here";
        const std::string old = kHead + "\r\nold\r\n";
        const std::string path = folder + "/doc.txt";
        // Written after mounting, which would otherwise hide the file, and before the folder turns
        // read-only.
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(old.data(), 1, old.size(), file);
        fclose(file);
        if (c.readOnly) {
            if (scratch.mounted)
                ASSERT_TRUE(scratch.MakeReadOnly());
            else
                chmod(folder.c_str(), 0555);
        }
        Open(path);
        // Leaves only the boxes of this save to count, without those of the previous case.
        answerer.boxes.clear();
        Type(QString(c.readOnly ? 10 : 200000, 'n'));
        EditorAction("FileSave")->trigger();
        Pump(0);
        EXPECT_EQ(ReadFileBytes(path), old);
        // No answer is queued, so the error box gets its default button.
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_TRUE(answerer.boxes[0].text.contains(c.message)) << answerer.boxes[0].text.toStdString();
        EXPECT_TRUE(EditorText()->document()->isModified());
        EXPECT_TRUE(EditorAction("FileSave")->isEnabled());
        // The host's close is not let through by a save that failed.
        answerer.Answer({B::Yes});
        // Yes tries the save again, which fails again, so the close must be refused.
        EXPECT_FALSE(library->Ed_CanClose());
        EXPECT_EQ(ReadFileBytes(path), old);
        // Discards the unsaved text, so that opening the next case's file raises no question of
        // its own.
        answerer.Answer({B::No});
        EditorAction("FileNew")->trigger();
        Pump(0);
        // Without write permission on the folder, doc.txt could not be deleted when the temporary
        // folder is cleaned up.
        if (!scratch.mounted)
            chmod(folder.c_str(), 0755);
        struct stat st {};
        EXPECT_NE(lstat(path.c_str(), &st), -1);
    }
}

}  // namespace
