// Choosing a directory or files for the start list: the selection window over real folders, and
// the main window's Browse and Append with it.

#include "MainFormFixture.h"

#include <QDir>
#include <QListWidget>
#include <QStorageInfo>
#include <QPushButton>

#include <unistd.h>

#include "startpoint/FormStartPoint.h"
#include "ModalAction.h"

namespace {

// The item of `list` whose text (without its indentation) is `name`.
QListWidgetItem* Item(QListWidget* list, const QString& name)
{
    // Trimming is needed because the folder list indents its entries. The first item with that
    // text wins, and null means that there is none.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().trimmed() == name)
            return list->item(i);
    return nullptr;
}

void ClickItem(QListWidget* list, const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QListWidgetItem* item = Item(list, name);
    // A fatal failure leaves this helper only; the test that called it goes on.
    ASSERT_NE(item, nullptr) << name.toStdString();
    // The item's rectangle is in viewport coordinates, so a click on an item scrolled out of view
    // would miss it.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
}

// Opens the folder `path` in the folder list, going through its parent when it is not listed.
void ClickFolder(QListWidget* folders, const QString& path)
{
    for (int i = 0; i < folders->count(); ++i) {
        QListWidgetItem* item = folders->item(i);
        // Compares the full path stored with the item, as the same folder name can occur at
        // several levels.
        if (item->data(Qt::UserRole).toString() == path) {
            folders->scrollToItem(item);
            QTest::mouseClick(folders->viewport(), Qt::LeftButton, Qt::NoModifier, folders->visualItemRect(item).center());
            // Leaves at once: the click may have filled the list anew, and `item` must not be used
            // after that.
            return;
        }
    }
    // Cuts the last part off, so "/t/src/sub" gives "/t/src". A path directly below the root gives
    // an empty parent, which ends the climb with a failure.
    const QString parent = path.section('/', 0, -2);
    ASSERT_FALSE(parent.isEmpty()) << path.toStdString();
    ClickFolder(folders, parent);
    // Opening the parent changes what the list shows, so the search for the path starts again from
    // the top.
    ClickFolder(folders, path);
}

QString CurrentDriveRoot()
{
    // The volume of the working directory, which is where the window falls back to when the start
    // entry does not exist.
    return QDir::cleanPath(QStorageInfo(QDir::currentPath()).rootPath());
}

QStringList Texts(QListWidget* list)
{
    // Keeps the order of the list, so the comparisons in the tests check the sorting too.
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text().trimmed();
    return texts;
}

class FormStartPointTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        src = QString::fromStdString(dir.MakeDir("src"));
        lib = QString::fromStdString(dir.MakeDir("lib"));
        // The hidden file matches "*.c" but is in none of the expected lists, so every list that
        // is compared also shows that it is left out.
        for (const char* name : {"src/a.c", "src/b.c", "src/c.c", "src/notes.txt", "src/.hidden.c"})
            dir.Write(name, "x\n");
        dir.MakeDir("src/sub");
    }
    // Clicks Browse or Append and runs `steps` in the window it opens.
    void Choose(QPushButton* button, std::function<void(TFormStartPoint*)> steps)
    {
        // Set up before the click, because the click does not return until the modal window has
        // closed. `steps` is captured by value, so the callback has its own copy.
        OnNextModal<TFormStartPoint>([steps](TFormStartPoint* form) {
            steps(form);
            // A step that failed half-way must not leave the window waiting.
            if (form->isVisible())
                form->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void SetStartList(const QString& text) { window->cboStartDirs->setEditText(text); }
    QString StartList() const { return window->cboStartDirs->currentText(); }

    QString src, lib;
};

TEST_F(FormStartPointTest, TheWindowOpensAtTheFirstStartEntryWithItsFilesAndSpecs)
{
    // An empty `shown` stands for the root of the current drive. The last entry shows that the
    // window does not stop at src, the nearest folder that exists.
    struct Case {
        QString startList;
        QString shown;
    } cases[] = {
        {src + "/;" + lib, src},
        {src + "/a.c", src},
        {src + "/a.c;" + lib, src},
        {src + "/missing/deeper", QString()},  // not there at all: the root of the current drive
    };
    Open();
    for (const Case& c : cases) {
        SetStartList(c.startList);
        Choose(window->btnNewDir, [&](TFormStartPoint* form) {
            EXPECT_EQ(form->CurrentDirectory(), c.shown.isEmpty() ? CurrentDriveRoot() : c.shown);
            // Cancels, so that the check after it can show the start list untouched, trailing
            // slash included.
            QTest::keyClick(form, Qt::Key_Escape);
        });
        EXPECT_EQ(StartList(), c.startList) << "Esc leaves the start list as it was";
    }
}

TEST_F(FormStartPointTest, FileSpecsComeFromTheHistoryAndFilterTheFiles)
{
    // Built directly and not shown: the lists are filled by the time the constructor returns. With
    // no history the one spec is "*.*".
    TFormStartPoint empty(nullptr, {}, src);
    EXPECT_EQ(empty.cboFileSpec->count(), 1);
    EXPECT_EQ(empty.cboFileSpec->currentText(), QStringLiteral("*.*"));
    EXPECT_EQ(Texts(empty.FileListBox), (QStringList{"a.c", "b.c", "c.c", "notes.txt"}));
    EXPECT_TRUE(Texts(empty.DirectoryListBox).contains(QStringLiteral("sub")));

    TFormStartPoint form(nullptr, {"*.TXT", "*.c;*.h"}, src);
    // The two specs of the history and "*.*" added to them.
    EXPECT_EQ(form.cboFileSpec->count(), 3);
    // The first spec of the history is in force, and "*.TXT" finds notes.txt: case does not
    // matter.
    EXPECT_EQ(Texts(form.FileListBox), (QStringList{"notes.txt"}));
    // A spec may hold several patterns separated by semicolons; a file needs to match only one.
    // The list follows the choice at once.
    form.cboFileSpec->setCurrentIndex(1);
    EXPECT_EQ(Texts(form.FileListBox), (QStringList{"a.c", "b.c", "c.c"}));
}

TEST_F(FormStartPointTest, BrowseReplacesTheStartListWithTheChosenDirectory)
{
    Open();
    // Two entries, so the result shows that Browse drops the whole list and not just the entry it
    // opened at.
    SetStartList(src + ";" + lib);
    Choose(window->btnNewDir, [&](TFormStartPoint* form) {
        ClickItem(form->DirectoryListBox, QStringLiteral("sub"));
        EXPECT_EQ(form->windowTitle(), "Selected directory: " + src + "/sub");
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(StartList(), src + "/sub");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

TEST_F(FormStartPointTest, SeveralFilesGiveTheirFullPathsInListOrder)
{
    Open();
    SetStartList(src);
    Choose(window->btnNewDir, [&](TFormStartPoint* form) {
        // A plain click starts the selection, and the Ctrl clicks add to it. They come in the
        // order c, a, b, while the result must be a, b, c.
        ClickItem(form->FileListBox, QStringLiteral("c.c"));
        EXPECT_EQ(form->windowTitle(), "Selected file: " + src + "/c.c");
        ClickItem(form->FileListBox, QStringLiteral("a.c"), Qt::ControlModifier);
        ClickItem(form->FileListBox, QStringLiteral("b.c"), Qt::ControlModifier);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        // Read inside the callback, where the form is sure to exist; after the click in Choose it
        // may be gone.
        EXPECT_EQ(form->FilesTaken(), 3);
    });
    EXPECT_EQ(StartList(), src + "/a.c;" + src + "/b.c;" + src + "/c.c");
}

TEST_F(FormStartPointTest, AppendLeavesOutPathsAlreadyListed)
{
    // A path already listed is left out in any position, a trailing semicolon is not doubled, and
    // an empty list gets no semicolon in front.
    struct Case {
        QString before;
        QString chosen;
        QString after;
    } cases[] = {
        {src, src, src},
        {src, lib, src + ";" + lib},
        {src + ";", lib, src + ";" + lib},
        {lib + ";" + src, src, lib + ";" + src},
        {QString(), lib, lib},
    };
    Open();
    for (const Case& c : cases) {
        SetStartList(c.before);
        Choose(window->btnAppendDir, [&](TFormStartPoint* form) {
            // The window opens at the first start entry, so the other folder may have to be
            // reached through the parent they share.
            ClickFolder(form->DirectoryListBox, c.chosen);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        });
        EXPECT_EQ(StartList(), c.after) << c.before.toStdString() << " + " << c.chosen.toStdString();
    }
    // Leaving out a path that is already listed happens without a message.
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(FormStartPointTest, AppendRefusesAListLongerThanTheLimitAndShowsTheWindowAgain)
{
    Open();
    // With the chosen folder and the two separators the list would be exactly one too long.
    const QString chosen = src + "/sub";
    // The x's bring the list to 7930 less the length of `chosen`. With a semicolon and `chosen` it
    // comes to 7931 characters, which the message reports as 7932: the count is one above the
    // characters, so 7930 is the longest list accepted.
    const QString longList = src + ";" + QString(7931 - 2 - int(chosen.size()) - int(src.size()), 'x');
    SetStartList(longList);
    int shown = 0;
    std::function<void(TFormStartPoint*)> pickThenCancel = [&](TFormStartPoint* form) {
        ++shown;
        // Set up while the first window is still open, because the refusal brings up the second
        // within the same click on Append. Without it nobody would answer that window.
        OnNextModal<TFormStartPoint>([&](TFormStartPoint* again) {
            ++shown;
            QTest::mouseClick(again->btnCancel, Qt::LeftButton);
        });
        ClickItem(form->DirectoryListBox, QStringLiteral("sub"));
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    };
    Choose(window->btnAppendDir, pickThenCancel);
    // One window for the choice and one after the refusal.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The selected directory/file(s), along with the existing "
                                                      "path(s), are too long (7932 bytes). Max allowed is 7931"});
    // Neither the refused choice nor the Cancel after it changes the list.
    EXPECT_EQ(StartList(), longList);

    // One character less fits.
    SetStartList(longList.chopped(1));
    // Drops the message of the refusal, so the check below sees only the second attempt.
    boxes.Clear();
    Choose(window->btnAppendDir, [&](TFormStartPoint* form) {
        ClickItem(form->DirectoryListBox, QStringLiteral("sub"));
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(StartList(), longList.chopped(1) + ";" + chosen);
}

TEST_F(FormStartPointTest, OkWithoutAClickTakesWhatIsHighlightedAndAsksOnlyWhenNothingIs)
{
    // In the keyboard case row 1 is b.c, and Shift+Down extends the selection to c.c, so two paths
    // are expected without a mouse click in the list.
    const struct {
        const char* name;
        std::function<void(TFormStartPoint&)> before;  // what the user did instead of clicking
        std::string selection;                         // empty: the dialog asks and stays open
        bool directory;
    } cases[] = {
        {"the folder it opened at", [](TFormStartPoint&) {}, src.toStdString(), true},
        {"files chosen with the keyboard",
         [](TFormStartPoint& form) {
             form.FileListBox->setFocus();
             form.FileListBox->setCurrentRow(1);
             QTest::keyClick(form.FileListBox, Qt::Key_Down, Qt::ShiftModifier);
         },
         (src + "/b.c;" + src + "/c.c").toStdString(), false},
        {"nothing highlighted",
         [](TFormStartPoint& form) {
             form.DirectoryListBox->setCurrentItem(nullptr);
             form.FileListBox->clearSelection();
         },
         "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        // A new window for each case, so that no highlight is carried over from the one before.
        TFormStartPoint form(nullptr, {"*.c"}, src);
        // show() does not wait as exec() would, so the steps and the checks run one after the
        // other in the test itself.
        form.show();
        c.before(form);
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        if (c.selection.empty()) {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please select a file or directory"});
            EXPECT_TRUE(form.isVisible());
            // QDialog::Rejected is 0 as well, so it is the visibility check that shows the window
            // was not closed.
            EXPECT_EQ(form.result(), 0);
            continue;
        }
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.GetSelection(), c.selection);
        EXPECT_EQ(form.DirectoryChosen(), c.directory);
    }
}

TEST_F(FormStartPointTest, TooManyFilesForTheSelectionTakeThoseThatFit)
{
    // Names of 100 characters: four paths fit the selection's 519 bytes, the fifth does not.
    const std::string folder = dir.MakeDir("many");
    // 98 letters and ".c" make 100 characters, so all six paths have the same length.
    for (char c : std::string("abcdef"))
        dir.Write("many/" + std::string(100 - 2, c) + ".c", "x\n");
    TFormStartPoint form(nullptr, {}, QString::fromStdString(folder));
    form.show();
    form.FileListBox->selectAll();
    // The first Ctrl click takes the first file out of the selection and the second puts it back.
    // All six are selected again, but the last act was a click in the file list.
    ClickItem(form.FileListBox, form.FileListBox->item(0)->text(), Qt::ControlModifier);
    ClickItem(form.FileListBox, form.FileListBox->item(0)->text(), Qt::ControlModifier);
    const std::size_t pathLength = folder.size() + 1 + 100;
    // n paths need n * pathLength bytes and n - 1 semicolons. The + 1 stands for the semicolon
    // that the last path does not need. With a folder of 20 characters a path has 121, and 520 /
    // 122 gives 4.
    const int fit = int((TFormStartPoint::kSelectionSize - 1 + 1) / (pathLength + 1));
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_EQ(form.FilesTaken(), fit);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "Not enough room for all the selected file paths. %d have been retrieved (%d remaining). Please try "
                  "again for the others",
                  fit, 6 - fit);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{expected});
    // The joined paths must leave one byte of the selection size free.
    EXPECT_LE(form.GetSelection().size(), TFormStartPoint::kSelectionSize - 1);
    // The two iterators come from separate calls, so GetSelection has to return a reference to the
    // same string each time.
    EXPECT_EQ(std::count(form.GetSelection().begin(), form.GetSelection().end(), ';'), fit - 1);
    EXPECT_NE(form.GetSelection().back(), ';');
}

TEST_F(FormStartPointTest, AFolderThatCannotBeReadShowsNothingInsideButCanBeChosen)
{
    // File modes do not stop the superuser, so the folder would be readable and the test would
    // mean nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every folder";
    const std::string locked = dir.MakeDir("locked");
    dir.Write("locked/inside.c", "x\n");
    // With no permissions at all the folder cannot be listed, but its parent still shows its name.
    chmod(locked.c_str(), 0);
    TFormStartPoint form(nullptr, {}, QString::fromStdString(dir.Path()));
    form.show();
    ClickItem(form.DirectoryListBox, QStringLiteral("locked"));
    EXPECT_EQ(form.FileListBox->count(), 0);
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_EQ(form.GetSelection(), locked);
    // Gives the rights back, since a folder that cannot be read cannot be emptied when the test's
    // files are removed. The checks above are not fatal, so this line is reached even when they
    // fail.
    chmod(locked.c_str(), 0700);
}

}  // namespace
