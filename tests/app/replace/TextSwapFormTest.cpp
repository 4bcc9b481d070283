// The search-and-replace window and the commit window, driven with clicks and keys over real
// files: every answer to a confirmation, the files byte for byte afterwards, the window's
// settings across a restart, commit and undo, and a failed write.
#include <QGroupBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "replace/CommitForm.h"
#include "MainFormFixture.h"
#include "replace/RunRecord.h"
#include "outlist/OutputListView.h"
#include "replace/TextSwapForm.h"
#include "platform/FileRewrite.h"

namespace {

// One step of an answer: a click on a button of the window, or a key typed into it.
struct Act {
    // A pointer to member names a button without needing a window, so the answer tables can be
    // built before the form exists. Null means that the step is a key.
    QPushButton* TfrmTextSwap::*button = nullptr;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
using Answer = std::vector<Act>;

Act Click(QPushButton* TfrmTextSwap::*button) { return {button, 0, Qt::NoModifier}; }
Act Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { return {nullptr, key, modifiers}; }

// What a question showed.
struct Question {
    std::string location;
    // source and swapped are read as Latin-1, one byte per character, which turns characters
    // outside it into '?'. swappedShown keeps the UTF-8 text for marks such as U+21B5.
    std::string source;
    std::string swapped;
    std::string swappedShown;  // as UTF-8, marks included
    // Positions and lengths are in characters of the shown line, not in bytes of the file. A start
    // of -1 would mean that nothing is selected.
    int sourceStart, sourceLength, swapStart, swapLength;
    // These three are sampled while the question is open, because by the time RunAnswering returns
    // the run is over and the controls are back in their idle state.
    bool mainTakesInput;
    bool startEnabled;
    bool replaceFocused;
};

class TextSwapFormTest : public MainFormTest {
protected:
    // Three folders with one file each, so that the run meets them in this order.
    void WriteThreeFiles()
    {
        dir.Write("d1/a.txt", kA);
        dir.Write("d2/b.txt", kB);
        dir.Write("d3/c.txt", kC);
    }
    TfrmTextSwap& OpenSwapWindow(const std::string& search, const std::string& startDirs)
    {
        // The loops call this once per case and keep the main window they already have. It is
        // opened here for the first call and again after a test has closed it.
        if (!window)
            Open();
        window->show();
        window->cboSearchString->setEditText(QString::fromStdString(search));
        window->cboFileSpec->setEditText("*.txt");
        window->cboStartDirs->setEditText(QString::fromStdString(startDirs));
        window->ActionReplace->trigger();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(frmTextSwap);
        // Keys in the tests go to the focused widget, so the window has to be active before a test
        // types into it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(frmTextSwap));
        return *frmTextSwap;
    }
    // Sets each of these options explicitly, since the window keeps its state from one case to the
    // next. chkNewlines is unticked here, so a test that needs it ticks it after this call;
    // chkGroups is not touched and stays as it was.
    void Prepare(TfrmTextSwap& form, const std::string& swap, bool confirm, bool rollback)
    {
        form.cboSwapString->setEditText(QString::fromStdString(swap));
        form.chkConfirm->setChecked(confirm);
        form.chkNewlines->setChecked(false);
        form.chkRollback->setChecked(rollback);
    }
    // Entries of a folder: the file alone when no backup or temporary file was left.
    long FilesIn(const char* folder) const
    {
        // Counts what is in the folder itself, whatever its name, so a leftover file of unknown
        // name is noticed too. A missing folder throws and fails the test.
        return std::distance(std::filesystem::directory_iterator(dir / folder), std::filesystem::directory_iterator());
    }
    // The order of the folders is the order of the questions: two for a.txt, two for b.txt, one
    // for c.txt.
    std::string Three() const { return dir / "d1" + ";" + dir / "d2" + ";" + dir / "d3"; }

    // Starts a run with a click and answers each question with the next answer of `answers`.
    // A question beyond them is answered Abort and fails the test.
    std::vector<Question> RunAnswering(TfrmTextSwap& form, std::vector<Answer> answers)
    {
        std::vector<Question> asked;
        std::size_t next = 0;
        // Declared after `asked` and `next`, so it is destroyed before them and its callback
        // cannot touch them once they are gone.
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            // A question is pushed to `asked` before its steps run, and `next` grows only after
            // them. A timeout in the middle of an answer sees, for the first question, 1 > 0 and
            // leaves; once the answer is done, 1 > 1 is false and the next question can be taken.
            if (!form.QuestionOpen() || asked.size() > next)
                return;
            // Everything is copied before the first step of the answer, which may close the
            // question or change the focus.
            asked.push_back({form.lblLocation->text().toStdString(),
                             form.edSrcLine->text().toLatin1().toStdString(),
                             form.edSwapLine->text().toLatin1().toStdString(),
                             form.edSwapLine->text().toStdString(), form.edSrcLine->selectionStart(),
                             static_cast<int>(form.edSrcLine->selectedText().size()),
                             form.edSwapLine->selectionStart(),
                             static_cast<int>(form.edSwapLine->selectedText().size()),
                             window->centralWidget()->isEnabled(), form.btnStartSwap->isEnabled(),
                             form.focusWidget() == form.btnReplace});
            // Without the Abort the run would wait for an answer and the test would hang. Counting
            // it in `next` keeps the two counters level and makes the check after the run fail as
            // well, for instance 1 against 0.
            if (next >= answers.size()) {
                ADD_FAILURE() << "unexpected question " << asked.back().location;
                form.btnAbort->click();
                ++next;
                return;
            }
            for (const Act& act : answers[next]) {
                if (act.button) {
                    QTest::mouseClick(form.*act.button, Qt::LeftButton);
                } else {
                    // The focus is looked up again for each key, because a Tab in the same answer
                    // moves it: Tab and then Return must press the button that Tab reached. When
                    // the focus is nowhere or in another window, the key goes to the form.
                    QWidget* target = QApplication::focusWidget();
                    QTest::keyClick(target && target->window() == &form ? target : &form, static_cast<Qt::Key>(act.key), act.modifiers);
                }
            }
            // Comes last, so that the guard at the top holds until the whole answer has been
            // given.
            ++next;
        });
        // Has to run before the click, which does not return while questions are open.
        answerer.start(1);
        QTest::mouseClick(form.btnStartSwap, Qt::LeftButton);
        // Fewer questions than answers means that the run ended early or skipped a match, which
        // the file contents alone might not show.
        EXPECT_EQ(next, answers.size()) << "answers left over";
        return asked;
    }

    // Five matches in all, with a different line end in each file: LF, CR LF and none at the end.
    // The byte comparisons thus also show that a rewrite keeps the line ends.
    static constexpr const char* kA = "cat one\ncat two\n";
    static constexpr const char* kB = "x cat\r\ny cat\r\n";
    static constexpr const char* kC = "cat";
};

TEST_F(TextSwapFormTest, EachAnswerByClickOrKeyLeavesTheFilesAsAnswered)
{
    using F = TfrmTextSwap;
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        // The expected bytes of the three files after the run, in the order in which the run meets
        // them.
        std::string a, b, c;
        bool aborted;
        const char* summary = nullptr;  // the summary line, where it is checked
    };
    // Each inner list answers one question. In the second case Alt+R replaces, Alt+K skips, Enter
    // replaces, Tab and Enter skip, and Shift+Tab goes back from Replace to Abort, so c.txt keeps
    // its text. In the third, four Tabs go round the four buttons to Replace, and Alt+X leaves the
    // question open for the Alt+O after it: two answers cover five matches.
    const Case cases[] = {
        {"clicks", {{Click(&F::btnReplace)}, {Click(&F::btnSkip)}, {Click(&F::btnReplace)}, {Click(&F::btnSkip)},
                    {Click(&F::btnReplace)}},
         "dog one\ncat two\n", "x dog\r\ny cat\r\n", "dog", false},
        {"Alt keys, Enter, Tab and Shift+Tab",
         {{Key(Qt::Key_R, Qt::AltModifier)}, {Key(Qt::Key_K, Qt::AltModifier)}, {Key(Qt::Key_Return)},
          {Key(Qt::Key_Tab), Key(Qt::Key_Return)}, {Key(Qt::Key_Backtab, Qt::ShiftModifier), Key(Qt::Key_Return)}},
         "dog one\ncat two\n", "x dog\r\ny cat\r\n", kC, true},
        {"Tab around to Replace, Alt+X ignored, Alt+O continues",
         {{Key(Qt::Key_Tab), Key(Qt::Key_Tab), Key(Qt::Key_Tab), Key(Qt::Key_Tab), Key(Qt::Key_Return)},
          {Key(Qt::Key_X, Qt::AltModifier), Key(Qt::Key_O, Qt::AltModifier)}},
         "dog one\ndog two\n", "x dog\r\ny dog\r\n", "dog", false},
        {"Continue clicked", {{Click(&F::btnContinue)}}, "dog one\ndog two\n", "x dog\r\ny dog\r\n", "dog", false},
        // Only what was written is counted and listed: nothing of the file abandoned.
        {"Abort in the second file", {{Click(&F::btnReplace)}, {Click(&F::btnReplace)}, {Click(&F::btnAbort)}},
         "dog one\ndog two\n", kB, kC, true,
         "----2 match(es) found in 1 file(s), and 2 substitutions made. 2 file(s) searched----"},
        {"Escape", {{Key(Qt::Key_Escape)}}, kA, kB, kC, true},
        {"Alt+A", {{Key(Qt::Key_A, Qt::AltModifier)}}, kA, kB, kC, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the original texts, since the case before it has changed them.
        WriteThreeFiles();
        TfrmTextSwap& form = OpenSwapWindow("cat", Three());
        // Rollback is off, so no backups are made and each folder must end with a single entry.
        Prepare(form, "dog", true, false);
        std::vector<Question> asked = RunAnswering(form, c.answers);
        EXPECT_EQ(asked.size(), c.answers.size());
        EXPECT_EQ(ReadFileBytes(dir / "d1/a.txt"), c.a);
        EXPECT_EQ(ReadFileBytes(dir / "d2/b.txt"), c.b);
        EXPECT_EQ(ReadFileBytes(dir / "d3/c.txt"), c.c);
        std::vector<std::string> entries = Entries();
        // The abort line must appear exactly once after an abort and not at all after a complete
        // run.
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "*********** USER ABORTED SEARCH ! ***********"),
                  c.aborted ? 1 : 0);
        // In this case the abort comes at the first question of b.txt: two files were searched,
        // but the matches and substitutions are the two of a.txt, and c.txt was not reached.
        if (c.summary) {
            EXPECT_EQ(entries.back(), c.summary);
            // Counts the entries that contain the text anywhere, as an entry may hold more than
            // the line itself.
            auto listed = [&](const char* text) {
                return std::count_if(entries.begin(), entries.end(),
                                     [&](const std::string& entry) { return entry.find(text) != std::string::npos; });
            };
            EXPECT_EQ(listed("cat two"), 1);  // the first file's lines are listed, the second's not
            EXPECT_EQ(listed("x cat"), 0);
        }
        // After the run: the window is hidden, the main window takes input, nothing is left over.
        EXPECT_FALSE(form.isVisible());
        // The next case reuses both windows, so a run that left one of them locked would break it.
        EXPECT_TRUE(window->centralWidget()->isEnabled());
        EXPECT_TRUE(window->ActionSearch->isEnabled());
        EXPECT_FALSE(form.QuestionOpen());
        // The same button stops a run while one is going, so its caption must be back for the next
        // start.
        EXPECT_EQ(form.btnStartSwap->text().toStdString(), "&Start Search");
        EXPECT_EQ(boxes.Count(), 0u);
        for (const char* folder : {"d1", "d2", "d3"})
            EXPECT_EQ(FilesIn(folder), 1);
    }
}

TEST_F(TextSwapFormTest, AQuestionShowsTheLineWithTheMatchSelectedAndHoldsTheMainWindow)
{
    // A tab before the match becomes blanks up to column 4, and the selection moves with it.
    const std::string file = dir.Write("d1/a.txt", "\tab cat, cat\n");
    TfrmTextSwap& form = OpenSwapWindow("cat", dir / "d1");
    Prepare(form, "dogs", true, false);
    std::vector<Question> asked = RunAnswering(form, {{Click(&TfrmTextSwap::btnSkip)}, {Click(&TfrmTextSwap::btnReplace)}});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].location, file + ",  Line no 1");
    EXPECT_EQ(asked[0].source, "    ab cat, cat");
    // Four blanks for the tab and the three characters "ab " put the match at 7, while in the file
    // it is at offset 4.
    EXPECT_EQ(std::make_pair(asked[0].sourceStart, asked[0].sourceLength), std::make_pair(7, 3));
    EXPECT_EQ(asked[0].swapped, "    ab dogs, cat");
    // Same start, but the selection covers the replacement: four characters for "dogs" against
    // three for "cat".
    EXPECT_EQ(std::make_pair(asked[0].swapStart, asked[0].swapLength), std::make_pair(7, 4));
    // The second question: the first match was skipped, so it stands as the file holds it.
    EXPECT_EQ(asked[1].swapped, "    ab cat, dogs");
    // "    ab cat, " is 12 characters long. Had the first match been replaced by the longer
    // "dogs", the changed line would start its selection at 13.
    EXPECT_EQ(std::make_pair(asked[1].sourceStart, asked[1].swapStart), std::make_pair(12, 12));
    for (const Question& q : asked) {
        EXPECT_FALSE(q.mainTakesInput);
        EXPECT_FALSE(q.startEnabled);
        // The focus is on Replace for the second question too, although the first was answered
        // with a click on Skip.
        EXPECT_TRUE(q.replaceFocused);
    }
    // The blanks are for display: the tab is still in the file.
    EXPECT_EQ(ReadFileBytes(file), "\tab cat, dogs\n");
    // The files hold the replacement now: it is the run's key text.
    EXPECT_STREQ(window->CurrentSeek()->GetSearchString(), "dogs");
    std::vector<std::string> entries = Entries();
    // A skipped match counts as found but not as substituted, hence 2 and 1.
    EXPECT_EQ(entries.back(), "----2 match(es) found in 1 file(s), and 1 substitutions made. 1 file(s) searched----");
}

TEST_F(TextSwapFormTest, ALineBreakInTheReplacementIsShownAsAMarkInTheQuestion)
{
    const std::string file = dir.Write("d1/a.txt", "cat, cat\n");
    TfrmTextSwap& form = OpenSwapWindow("cat", dir / "d1");
    // The text typed is the four characters A, backslash, n, B. It becomes a line break through
    // the option, which has to be ticked after Prepare because Prepare unticks it.
    Prepare(form, "A\\nB", true, false);
    form.chkNewlines->setChecked(true);
    std::vector<Question> asked =
        RunAnswering(form, {{Click(&TfrmTextSwap::btnReplace)}, {Click(&TfrmTextSwap::btnReplace)}});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].swappedShown, "A\u21B5B, cat");
    EXPECT_EQ(std::make_pair(asked[0].swapStart, asked[0].swapLength), std::make_pair(0, 3));
    EXPECT_EQ(asked[1].swappedShown, "A\u21B5B, A\u21B5B");
    EXPECT_EQ(std::make_pair(asked[1].swapStart, asked[1].swapLength), std::make_pair(5, 3));
    // The file gets a real line feed and not the mark.
    EXPECT_EQ(ReadFileBytes(file), "A\nB, A\nB\n");
}

TEST_F(TextSwapFormTest, OptionsAndReplacementHistorySurviveARestart)
{
    dir.Write("d1/a.txt", "cat\n");
    {
        TfrmTextSwap& form = OpenSwapWindow("cat", dir / "d1");
        // While the replacement window is open, the main window must not start a search or open it
        // a second time.
        EXPECT_FALSE(window->ActionSearch->isEnabled());
        EXPECT_FALSE(window->ActionReplace->isEnabled());
        // Ticked so that the check after the run can show that a replacement turns it off.
        window->chFilenameOnly->setChecked(true);
        // Two texts in this order, so that the history after the restart shows the newest first.
        for (const char* text : {"first", "dog"}) {
            form.cboSwapString->lineEdit()->setFocus();
            form.cboSwapString->lineEdit()->selectAll();
            QTest::keyClicks(form.cboSwapString->lineEdit(), text);
            QTest::keyClick(form.cboSwapString->lineEdit(), Qt::Key_Tab);  // leaving the box keeps the text
        }
        form.chkNewlines->setChecked(true);
        form.chkRollback->setChecked(true);
        // With confirmation on, the run would wait for an answer that nobody gives here.
        form.chkConfirm->setChecked(false);
        form.cboSwapString->lineEdit()->setFocus();
        QTest::keyClick(form.cboSwapString->lineEdit(), Qt::Key_Return);  // Enter starts the run
        EXPECT_FALSE(window->chFilenameOnly->isChecked());
        EXPECT_EQ(ReadFileBytes(dir / "d1/a.txt"), "dog\n");
        // Rollback is ticked, so the run ends with the commit window, which has to be answered
        // before the main window is closed.
        ASSERT_TRUE(frmCommit);
        frmCommit->btnCommit->click();
    }
    Close();
    // The pointer is cleared with the window, so the rest of the test must fetch the form again.
    EXPECT_FALSE(frmTextSwap);

    {
        // The block closes the key before the main window is opened again.
        TSettingsKey key("Sifton", true);
        ASSERT_TRUE(key.IsOpen());
        // Read with -1 as the default, so a missing value cannot pass for an empty set of options.
        // Two bits are set, and two options were ticked: line breaks and rollback.
        EXPECT_EQ(GetRegLong("SwapOptions", -1), 0x500);  // the run's list bit is never kept
    }

    TfrmTextSwap& form = OpenSwapWindow("cat", dir / "d1");
    EXPECT_EQ(Items(form.cboSwapString), (std::vector<std::string>{"dog", "first"}));
    EXPECT_EQ(Text(form.cboSwapString), "dog");
    EXPECT_FALSE(form.chkConfirm->isChecked());
    EXPECT_TRUE(form.chkNewlines->isChecked());
    EXPECT_TRUE(form.chkRollback->isChecked());
    // Confirmation was saved as off, so the window must open in its short form without having been
    // clicked.
    EXPECT_EQ(form.height(), form.shortHeight);
    EXPECT_FALSE(form.grpUserConfirm->isVisible());
}

TEST_F(TextSwapFormTest, TheIdleWindowGrowsWithConfirmationAndEscapeClosesIt)
{
    TfrmTextSwap& form = OpenSwapWindow("cat", dir.Path());
    // Starts from a known state, so the first click below turns confirmation on and the second
    // turns it off.
    form.chkConfirm->setChecked(false);
    QTest::mouseClick(form.chkConfirm, Qt::LeftButton);
    EXPECT_EQ(form.height(), form.fullHeight);
    EXPECT_TRUE(form.grpUserConfirm->isVisible());
    QTest::mouseClick(form.chkConfirm, Qt::LeftButton);
    EXPECT_EQ(form.height(), form.shortHeight);
    EXPECT_LT(form.shortHeight, form.fullHeight);
    EXPECT_FALSE(form.QuestionOpen());
    EXPECT_EQ(form.edSearchString->text().toStdString(), "cat");
    EXPECT_EQ(form.windowTitle().toStdString(), "Sifton - find and replace");


    // With no question open Escape closes the window; during a question the same key aborts the
    // run.
    QTest::keyClick(form.cboSwapString, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(window->ActionSearch->isEnabled());
    EXPECT_TRUE(window->ActionReplace->isEnabled());
}

TEST_F(TextSwapFormTest, TheSearchTextShowsBeforeTheWindowIsActivated)
{
    // Does not use OpenSwapWindow, which waits for the window to become active and would hide the
    // case tested here.
    Open();
    window->show();
    window->cboSearchString->setEditText("cat");
    window->ActionReplace->trigger();  // no events handled yet: the window is shown, not active
    ASSERT_TRUE(frmTextSwap);
    EXPECT_EQ(frmTextSwap->edSearchString->text().toStdString(), "cat");
}

TEST_F(TextSwapFormTest, CommitKeepsTheChangesAndUndoPutsEveryFileBack)
{
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "undo");
        WriteThreeFiles();
        // Has the suffix of the run's own backups, so a cleanup going by name alone would take it.
        dir.Write("d1/old.txt.SiftonBak", "left by an earlier run");
        TfrmTextSwap& form = OpenSwapWindow("cat", Three());
        Prepare(form, "", false, true);  // an empty replacement deletes every match
        RunAnswering(form, {});
        EXPECT_EQ(ReadFileBytes(dir / "d1/a.txt"), " one\n two\n");
        // The backup stands beside the file, under its name plus the suffix, until the commit
        // window is answered.
        EXPECT_EQ(ReadFileBytes(dir / "d1/a.txt.SiftonBak"), kA);
        // Not recorded by a run: the user's own, left alone.
        EXPECT_EQ(ReadFileBytes(dir / "d1/old.txt.SiftonBak"), "left by an earlier run");

        ASSERT_TRUE(frmCommit);
        EXPECT_TRUE(frmCommit->isVisible());
        EXPECT_FALSE(form.isVisible());
        // The main window stays locked, exit included, until the user has decided between Commit
        // and Undo.
        EXPECT_FALSE(window->cboSearchString->isEnabled());
        EXPECT_FALSE(window->ActionSearch->isEnabled());
        EXPECT_FALSE(window->FileExit->isEnabled());
        // Escape does not answer the question.
        QTest::keyClick(frmCommit, Qt::Key_Escape);
        EXPECT_TRUE(frmCommit->isVisible());
        // Taken before the answer, to tell lines added to the list from a list that starts anew.
        const std::size_t listed = Entries().size();

        QTest::mouseClick(commit ? frmCommit->btnCommit : frmCommit->btnUndo, Qt::LeftButton);
        EXPECT_FALSE(frmCommit->isVisible());
        EXPECT_EQ(ReadFileBytes(dir / "d1/a.txt"), commit ? " one\n two\n" : kA);
        EXPECT_EQ(ReadFileBytes(dir / "d2/b.txt"), commit ? "x \r\ny \r\n" : kB);
        // A file that was nothing but the match is left empty and not removed.
        EXPECT_EQ(ReadFileBytes(dir / "d3/c.txt"), commit ? "" : kC);
        // Removed first, so that the count below covers only what the run itself left behind.
        std::filesystem::remove(dir / "d1/old.txt.SiftonBak");
        for (const char* folder : {"d1", "d2", "d3"})
            EXPECT_EQ(FilesIn(folder), 1);
        std::vector<std::string> entries = Entries();
        const std::string notice = commit ? "***** CHANGES COMMITTED! *****" : "***** CHANGES ROLLED BACK! *****";
        // Commit adds three lines to the results. Undo replaces the results with the same kind of
        // three lines, since the changes they tell of are gone.
        if (commit)
            EXPECT_EQ(entries.size(), listed + 3);
        else
            EXPECT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[entries.size() - 3], "");
        EXPECT_EQ(entries[entries.size() - 2], commit ? "3 backup(s) deleted" : "3 file(s) restored");
        EXPECT_EQ(entries.back(), notice);
        // The last line is made current, so the notice is in view.
        EXPECT_EQ(window->LineList->currentIndex().row(), static_cast<int>(entries.size()) - 1);
        EXPECT_TRUE(window->cboSearchString->isEnabled());
        EXPECT_TRUE(window->ActionSearch->isEnabled());
        // Printing and saving need results, which exist only after a commit.
        EXPECT_EQ(window->FilePrint->isEnabled(), commit);
        EXPECT_EQ(window->FileSaveToFile->isEnabled(), commit);
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

// A run that kept backups and did not finish (the program was killed): the next run stops with
// a message before touching anything and offers the commit window, whose Undo brings the
// originals back.
TEST_F(TextSwapFormTest, AnUnfinishedEarlierRunIsOfferedForUndoFirst)
{
    WriteThreeFiles();
    const std::string a = dir / "d1/a.txt";
    {
        struct stat info;
        // Taken before the file is replaced: the record has to describe the original, which later
        // exists only under the backup name.
        ASSERT_EQ(stat(a.c_str(), &info), 0);
        // A hard link gives the original a second name. The rename below then puts a new file
        // under the first name, and the original lives on as the backup with the same inode, size
        // and modification time.
        ASSERT_EQ(link(a.c_str(), (a + ".SiftonBak").c_str()), 0);
        dir.Write("d1/a.new", "changed\n");
        std::filesystem::rename(dir / "d1/a.new", a);
        // The record has to outlast this object: the run started below must find it, as after a
        // killed program. Add returns 0 on success.
        RunRecord killed;
        killed.Prepare({dir / "d1"}, false);
        ASSERT_EQ(killed.Add({{a, a + ".SiftonBak", info.st_dev, info.st_ino, info.st_size, info.st_mtim,
                               info.st_uid}}),
                  0);
    }
    TfrmTextSwap& form = OpenSwapWindow("cat", Three());
    Prepare(form, "dog", false, true);
    // No answers, because the run must stop before it gets to a match.
    RunAnswering(form, {});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("was not finished"), std::string::npos);
    // b.txt is what shows it: the earlier run did not touch it, and the new one must not have
    // begun.
    EXPECT_EQ(ReadFileBytes(dir / "d2/b.txt"), kB);  // nothing touched
    ASSERT_TRUE(frmCommit);
    EXPECT_TRUE(frmCommit->isVisible());
    QTest::mouseClick(frmCommit->btnUndo, Qt::LeftButton);
    EXPECT_EQ(ReadFileBytes(a), kA);
    EXPECT_EQ(FilesIn("d1"), 1);
    // The count stands just before the closing notice. It is 1 because one file was recorded,
    // although the new run was given three folders.
    EXPECT_EQ(Entries().end()[-2], "1 file(s) restored");
    EXPECT_TRUE(window->ActionSearch->isEnabled());
}

TEST_F(TextSwapFormTest, AFailedWriteLeavesTheOriginalAndShowsNoCommitWindow)
{
    // The long middle line takes the output past the 65536 bytes at which the fault sets in, so
    // part of the file is written before the failure.
    const std::string original = "cat\n" + std::string(200000, 'x') + "\ncat\r\n";
    const std::string file = dir.Write("d1/a.txt", original);
    TfrmTextSwap& form = OpenSwapWindow("cat", dir / "d1");
    Prepare(form, "dog", false, true);
    // The settings file is written through the same component: only a large write fails.
    SetRewriteFault([](RewriteStep step, std::uint64_t written) {
        return step == RewriteStep::Write && written >= 65536 ? ENOSPC : 0;
    });
    RunAnswering(form, {});
    // Taken out straight after the run, so that later writes, such as those of other tests, do not
    // fail too.
    SetRewriteFault({});
    EXPECT_EQ(ReadFileBytes(file), original);
    // The partly written temporary file must be gone as well.
    EXPECT_EQ(FilesIn("d1"), 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Could not write the temporary output file for \"" + file +
                                    "\"; it has not been changed\n ***Problem: No space left on device");
    // The window may not have been created at all, so the pointer is tested first. Rollback was
    // ticked, so a changed file would have brought it up.
    EXPECT_FALSE(frmCommit && frmCommit->isVisible());
    // The matches were found, but nothing reached the file, so no substitution is counted.
    EXPECT_EQ(Entries().back(),
              "----2 match(es) found in 1 file(s), and 0 substitutions made. 1 file(s) searched----");
}

// The library takes minutes over the second file's long line: Stop still ends the replacement
// at once. The file before it is rewritten, the slow one stays as it was, nothing is left behind.
TEST_F(TextSwapFormTest, StopEndsTheRunAtOnceWhileTheLibraryDoesNotAnswer)
{
    const std::string first = dir.Write("d1/a.txt", "x first\n");
    // The repeated group with two references back to it makes the matcher try a vast number of
    // splits of the 3000 letters, and no x follows them to end the search.
    const std::string slowText = "x" + std::string(3000, 'a') + "\n";
    const std::string slow = dir.Write("d2/b.txt", slowText);
    TfrmTextSwap& form = OpenSwapWindow("\\(.*\\)*\\1\\1x", dir / "d1" + ";" + dir / "d2");
    window->chRegExpr->setChecked(true);
    Prepare(form, "y", false, false);

    using Clock = std::chrono::steady_clock;
    Clock::time_point clicked;
    // Fires from within the click below, which does not return until the run is over. Its own
    // click hits the same button, which now means Stop.
    QTimer::singleShot(300, [&] {
        EXPECT_TRUE(window->run->Running());
        // Taken before the click, so the whole time that stopping needs is measured.
        clicked = Clock::now();
        QTest::mouseClick(form.btnStartSwap, Qt::LeftButton);
    });
    QTest::mouseClick(form.btnStartSwap, Qt::LeftButton);
    EXPECT_LT(Clock::now() - clicked, std::chrono::seconds(1));

    EXPECT_FALSE(window->run->Running());
    EXPECT_EQ(ReadFileBytes(first), "y first\n");
    EXPECT_EQ(ReadFileBytes(slow), slowText);
    // The output begun for the slow file must not stay behind.
    EXPECT_EQ(FilesIn("d2"), 1);
    EXPECT_EQ(boxes.Count(), 0u);
    const std::vector<std::string> entries = Entries();
    // Guards the index below, which counts from the end.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[entries.size() - 3], "*********** USER ABORTED SEARCH ! ***********");
}

// "Use \1 … \9 and \& in the replacement" is kept with the other options; a group the search
// expression does not have stops the run before it starts, with a message.
TEST_F(TextSwapFormTest, GroupsInTheReplacementAreAnOptionKeptWithTheOthers)
{
    const std::string file = dir.Write("d1/a.txt", "cat\n");
    {
        TfrmTextSwap& form = OpenSwapWindow("\\(c\\)at", dir / "d1");
        window->chRegExpr->setChecked(true);
        // In a button text "&&" shows one ampersand, and a single "&" marks the shortcut letter.
        EXPECT_EQ(form.chkGroups->text().toStdString(), "&Use \\1 \u2026 \\9 and \\&& in the replacement");
        // Refers to a second group, while the expression has only one.
        Prepare(form, "\\2", false, false);
        form.chkGroups->setChecked(true);
        QTest::mouseClick(form.btnStartSwap, Qt::LeftButton);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], "The replacement text refers to group \\2, but the search expression has 1 "
                                    "group(s) \\( \\); \\& stands for the whole match");
        EXPECT_EQ(ReadFileBytes(file), "cat\n");
        // The window stays open with its fields enabled, so the user can correct the text and
        // start again.
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.cboSwapString->isEnabled());
        EXPECT_TRUE(form.chkGroups->isEnabled());
        EXPECT_EQ(form.btnStartSwap->text().toStdString(), "&Start Search");

        // Prepare leaves chkGroups ticked. Group 1 is "c", so "\1o\1" gives "coc" in place of the
        // whole "cat".
        Prepare(form, "\\1o\\1", false, false);
        RunAnswering(form, {});
        EXPECT_EQ(ReadFileBytes(file), "coc\n");
        EXPECT_EQ(Entries().back(), "----1 match(es) found in 1 file(s), and 1 substitutions made. 1 file(s) searched----");
    }
    Close();
    {
        TSettingsKey key("Sifton", true);
        ASSERT_TRUE(key.IsOpen());
        // The three other options were unticked by Prepare, so the single bit left belongs to the
        // groups option.
        EXPECT_EQ(GetRegLong("SwapOptions", -1), 0x800);
    }
    TfrmTextSwap& form = OpenSwapWindow("cat", dir / "d1");
    EXPECT_TRUE(form.chkGroups->isChecked());
}

// The confirmation lines show the characters the list shows, whatever the file's encoding, and
// the selection covers the match's characters.
TEST_F(TextSwapFormTest, ConfirmationLinesShowTheCharactersOfEveryEncoding)
{
    // The first file is UTF-8, where the accented letter takes two bytes. The second holds it as
    // the single byte E9, which is not valid UTF-8 there.
    dir.Write("u/a.txt", "x caf\xC3\xA9 \xCE\xB1\n");
    dir.Write("u/b.txt", std::string(130, '-') + "\nx caf\xE9 y\n");
    TfrmTextSwap& form = OpenSwapWindow("caf\xC3\xA9", dir / "u");
    Prepare(form, "th\xC3\xA9", true, false);
    using F = TfrmTextSwap;
    std::vector<Question> asked = RunAnswering(form, {{Click(&F::btnReplace)}, {Click(&F::btnReplace)}});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].source, "x caf\xE9 ?");  // as Latin-1: the alpha has no place there
    EXPECT_EQ(asked[1].source, "x caf\xE9 y");
    // The same numbers for both files: the match is four characters and the replacement three,
    // whether the accented letter takes one byte or two.
    for (const Question& question : asked) {
        EXPECT_EQ(question.sourceStart, 2);
        EXPECT_EQ(question.sourceLength, 4);
        EXPECT_EQ(question.swapLength, 3);
    }
    // The replacement is written in the encoding of each file: C3 A9 here, E9 in the other.
    EXPECT_EQ(ReadFileBytes(dir / "u/a.txt"), "x th\xC3\xA9 \xCE\xB1\n");
    EXPECT_EQ(ReadFileBytes(dir / "u/b.txt"), std::string(130, '-') + "\nx th\xE9 y\n");
}

}  // namespace
