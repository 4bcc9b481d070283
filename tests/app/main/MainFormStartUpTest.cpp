// Start-up of the main window: settings that survive a restart, the command line, the search
// text handed over by Lemmy (file and socket), and the stale editor library.
#include <QAbstractButton>
#include <QCheckBox>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>

#include "main/LemmyHandOver.h"
#include "outlist/OutputListView.h"
#include "MainFormFixture.h"
#include "editorchoice/EditorBinder.h"
#include "RunProgram.h"

namespace {

using Strings = std::vector<std::string>;

// The letter after '&' in `text`, lower case; 0 when there is none.
QChar Mnemonic(const QString& text)
{
    // The loop stops one short of the end, so a lone '&' in last place has no letter to give and
    // the result is null.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        // Qt shows "&&" as one literal ampersand, so both characters are skipped. In "Save &&
        // E&xit" the pair at index 5 is passed over and the result is 'x'.
        if (text[i + 1] != '&')
            return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

TEST_F(MainFormTest, EveryAltKeyOfTheWindowReachesOneControlOrMenu)
{
    TMainFrm& form = Open();
    std::map<QChar, QStringList> owners;
    // Texts without a mnemonic are left out, so the map holds just the letters that something
    // claims, each with the texts claiming it.
    auto note = [&](const QString& text) {
        if (QChar letter = Mnemonic(text); !letter.isNull())
            owners[letter] << text;
    };
    for (QAction* menu : form.menuBar()->actions())
        note(menu->text());
    for (QAbstractButton* button : form.centralWidget()->findChildren<QAbstractButton*>())
        note(button->text());
    // A label passes its Alt key on to its buddy. Without a buddy its '&' is ordinary text and
    // claims no letter.
    for (QLabel* label : form.centralWidget()->findChildren<QLabel*>())
        if (label->buddy())
            note(label->text());
    // If the lookups above found nothing, the loop below would pass on an empty map. These two
    // letters prove that menus and controls were really collected.
    EXPECT_TRUE(owners.count('o') && owners.count('n')) << "the Options menu and Ascii files only";
    for (const auto& [letter, texts] : owners)
        EXPECT_EQ(texts.size(), 1) << "Alt+" << QString(letter).toStdString() << ": "
                                   << texts.join(", ").toStdString();
}

TEST_F(MainFormTest, OptionsAndHistoriesSurviveARestart)
{
    Open();
    window->chIgnoreCase->setChecked(true);
    window->chSubDirs->setChecked(true);
    window->chSuppressLineNos->setChecked(true);
    window->chRegExpr->setChecked(false);
    // Eleven texts go in to overflow a history of ten: "text 1" drops out and the rest come back
    // newest first, from "text 11" down to "text 2".
    for (int i = 1; i <= 11; ++i)
        window->SetSearchText(("text " + std::to_string(i)).c_str());
    window->SetFileSpecs("*.cpp;*.h");
    window->SetStartDirs("/src");
    Close();

    Open();
    EXPECT_TRUE(window->chIgnoreCase->isChecked());
    EXPECT_TRUE(window->chSubDirs->isChecked());
    EXPECT_TRUE(window->chSuppressLineNos->isChecked());
    EXPECT_FALSE(window->chRegExpr->isChecked());
    // This box was not touched in the first run, so it shows that restoring does not switch on
    // options nobody chose.
    EXPECT_FALSE(window->chWholeWord->isChecked());
    Strings expected;
    for (int i = 11; i >= 2; --i)
        expected.push_back("text " + std::to_string(i));
    EXPECT_EQ(Items(window->cboSearchString), expected);
    EXPECT_EQ(Text(window->cboSearchString), "text 11");
    EXPECT_EQ(Items(window->cboFileSpec), Strings{"*.cpp;*.h"});
    EXPECT_EQ(Items(window->cboStartDirs), Strings{"/src"});
    Close();

    std::string stored = ReadFileBytes(dir / "config/Marrowby/user.reg");
    // The options are stored together as one number. Giving a flag another bit would change this
    // value and misread settings already on disk.
    EXPECT_NE(stored.find("\"Options\"=dword:00006001"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"FileVersion\"="), std::string::npos);
    EXPECT_NE(stored.find("\"SFExeDir\"="), std::string::npos);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(MainFormTest, FirstStartOpensLargerThanTheSmallScreenLimitAndARestartKeepsTheUsersSize)
{
    Open();
    window->show();
    const QRect room = window->screen()->availableGeometry();
    const QSize first = window->size();
    // Wider and taller than 640 by 480 (the screen permitting), and within the screen.
    EXPECT_GT(first.width(), std::min(640, room.width() * 9 / 10 - 1));
    // On a screen with 600 usable rows the limit is min(480, 539), so the window must be taller
    // than 480. With 500 rows it is min(480, 449), so anything above 449 will do.
    EXPECT_GT(first.height(), std::min(480, room.height() * 9 / 10 - 1));
    EXPECT_TRUE(room.contains(window->geometry())) << room.width() << "x" << room.height();
    // The odd offsets give a size that start-up would hardly choose by itself, so finding it again
    // means it was stored.
    window->resize(first + QSize(23, 17));
    QApplication::processEvents();
    Close();

    Open();
    window->show();
    EXPECT_EQ(window->size(), first + QSize(23, 17));
}

TEST_F(MainFormTest, AtItsSmallestTheWindowStillListsTenRows)
{
    Open();
    window->show();
    // Fonts of every usual size (the offscreen screen is only 600 pixels high).
    for (int pixels : {12, 16, 20}) {
        TListAppearance appearance = window->LineList->Appearance();
        appearance.font.setPixelSize(pixels);
        window->LineList->SetAppearance(appearance);
        // The new minimum travels up the layouts one posted event at a time.
        QTest::qWait(50);
        // No layout can shrink to one pixel, so Qt holds the window at its minimum size, which is
        // the size under test.
        window->resize(1, 1);
        QTest::qWait(50);
        // Whole rows, with room kept for the horizontal scroll bar.
        EXPECT_GE(window->LineList->viewport()->height() / window->LineList->RowHeight(), 10)
            << pixels << " pixels: " << window->LineList->viewport()->height() << " / " << window->LineList->RowHeight()
            << " in " << window->height();
    }
}

TEST_F(MainFormTest, LeavingTheSearchTextTwiceKeepsOneEntryAndCaseFollowsIgnoreCase)
{
    Open();
    window->SetSearchText("abc");
    window->SetSearchText("abc");
    EXPECT_EQ(Items(window->cboSearchString), Strings{"abc"});
    // With IgnoreCase off, texts that differ in case are separate entries.
    window->SetSearchText("ABC");
    EXPECT_EQ(Items(window->cboSearchString), (Strings{"ABC", "abc"}));
    window->chIgnoreCase->setChecked(true);
    // With IgnoreCase on, the new text equals both "ABC" and "abc", so it replaces the two and its
    // own spelling is kept.
    window->SetSearchText("Abc");
    EXPECT_EQ(Items(window->cboSearchString), Strings{"Abc"});
}

// One start of the program and what it must lead to. Fields left out of a row switch their check
// off: an empty searchText is not compared, and a mask of 0 passes whatever the options are.
struct CommandLineCase {
    Strings arguments;
    bool startedOk;
    std::string message = {};  // empty: none
    std::string searchText = {};
    std::uint32_t optionsSet = 0;
    std::uint32_t optionsClear = 0;
};

TEST_F(MainFormTest, CommandLineSwitches)
{
    // The rows cover '-' and '/' as switch signs, and a value either joined to its switch or given
    // as the next argument. An unknown letter after -O is reported but start-up goes on, while the
    // other errors make StartedOk false.
    const CommandLineCase cases[] = {
        {{"-Sfoo"}, true, "", "foo"},
        {{"/s", "foo"}, true, "", "foo"},
        {{"-O", "iRwM"}, true, "", "", WholeWord | FilenameOnly, IgnoreCase | RegExpr},
        {{"-O", "Q"}, true,
         "Invalid command line option ('Q') specified with the -o option. The allowed letters are: IiRrWwUuMmCcOo"},
        {{"-X", "foo"}, false, "The -X option must be followed by another option, not by the argument string \"foo\""},
        {{"-Xq"}, false, "Invalid argument to the -X command line option. This must not be followed by other characters"},
        {{"-Sfoo", "-S"}, false,
         "The command line arguments to Sifton are invalid. The switch -S does not have any associated data/text"},
        {{"-Z"}, false, "Invalid switch (Z) passed as a command line argument to Sifton"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        // The recorder keeps its messages from one case to the next, and the count below must
        // cover this case alone.
        boxes.Clear();
        Open({});
        // A first run stores the same options before each case, as settings left by the previous
        // case would otherwise carry over. From here "iRwM" must end with IgnoreCase and RegExpr
        // off, and WholeWord and FilenameOnly on.
        window->SetCheckedOptions(IgnoreCase | RegExpr);
        Close();
        Open(c.arguments);
        EXPECT_EQ(window->StartedOk(), c.startedOk);
        if (c.message.empty()) {
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            // An ASSERT, because the next line reads the first message. When it fails it leaves
            // the whole test, so the remaining cases do not run.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.messages[0].text, c.message);
        }
        if (!c.searchText.empty()) {
            EXPECT_EQ(Text(window->cboSearchString), c.searchText);
        }
        std::uint32_t options = window->CheckedOptions();
        EXPECT_EQ(options & c.optionsSet, c.optionsSet);
        EXPECT_EQ(options & c.optionsClear, 0u);
        Close();
    }
}

TEST_F(MainFormTest, CommandLineFillsTheFieldsAndSearchesAtOnce)
{
    dir.Write("src/a.cpp", "say two words\n");
    dir.Write("src/b.h", "two words here too\ntwo\n");
    dir.Write("src/c.txt", "two words\n");
    // -X goes last because it may be followed only by another option, not by a plain argument.
    Open({"-S", "two words", "-P", dir / "src", "-F", "*.cpp;*.h", "-X"});
    ASSERT_TRUE(window->StartedOk());
    EXPECT_EQ(Text(window->cboSearchString), "two words");
    EXPECT_EQ(Items(window->cboSearchString).front(), "two words");
    EXPECT_EQ(Items(window->cboFileSpec).front(), "*.cpp;*.h");
    EXPECT_EQ(Items(window->cboStartDirs).front(), dir / "src");
    // The search starts as soon as the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->listModel->rowCount() > 0 && !window->run->Running(); }));
    // a.cpp and the first line of b.h match, while the second line of b.h has just "two". c.txt
    // holds the text too, but its name fits neither file pattern, so it is not even counted as
    // searched.
    EXPECT_EQ(Entries().back(), "----2 match(es) found in 2 file(s). 2 file(s) searched----");
}

TEST_F(MainFormTest, LemmyFileGivesTheSearchTextAndOptionLetters)
{
    // The number after -L completes the file name sf_17. The text is split at the line feed alone:
    // the carriage return stays in the search text, and "iW" is read as option letters.
    std::string file = dir.Write("tmp/sf_17", "find me\r\niW");
    Open({"-L", "17"});
    EXPECT_TRUE(window->StartedOk());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(Text(window->cboSearchString), "find me\r");
    EXPECT_EQ(Items(window->cboSearchString).front(), "find me\r");
    EXPECT_FALSE(window->chIgnoreCase->isChecked());
    EXPECT_TRUE(window->chRegExpr->isChecked());
    // The hand-over file is used once and removed after reading.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MainFormTest, LemmyFileThatIsASymbolicLinkOrMissingIsRefused)
{
    // Following the link would bring an unrelated file's text into the search box, or delete that
    // file after reading. Both the link and its target must therefore still exist afterwards.
    std::string target = dir.Write("secret.txt", "not for you\n");
    std::filesystem::create_symlink(target, dir / "tmp/sf_9");
    Open({"-L", "9"});
    // A refused hand-over is reported but does not stop the program from starting.
    EXPECT_TRUE(window->StartedOk());
    ASSERT_EQ(boxes.Count(), 1u);
    // rfind with position 0 gives 0 only when the message begins with this text, so whatever
    // follows the file name is left open.
    EXPECT_EQ(boxes.messages[0].text.rfind("Could not open a temporary file containing the Lemmy search string (the file "
                                           "was \"" + dir / "tmp/sf_9\")",
                                           0),
              0u)
        << boxes.messages[0].text;
    EXPECT_EQ(Text(window->cboSearchString), "");
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "tmp/sf_9"));
    Close();

    boxes.Clear();
    // An empty file can be opened but yields no search text, so it gets a different message from
    // the link above.
    dir.Write("tmp/sf_10", "");
    Open({"-L", "10"});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text.rfind("Cannot read temporary file containing Lemmy search expression", 0), 0u);
}

TEST_F(MainFormTest, LemmyCommandMessageOverTheSocket)
{
    // The editor choice is stored before Open, so that the window starts with it already in place.
    StoreShort("Default Text Editor", 2);
    Open();
    dir.Write("tmp/sf_5", "handed over");
    // The sender is a separate process, so it is pointed at this test's folders instead of the
    // user's own.
    const Strings environment = {"XDG_RUNTIME_DIR=" + dir / "run", "TMPDIR=" + dir / "tmp"};
    ProgramRun sent = RunProgram("sflemmy-send", {"5"}, dir.Path(), environment);
    ASSERT_EQ(sent.status, 0) << sent.err;
    // The sender's exit status says nothing about the window. The message is handled in the event
    // loop, which qWaitFor keeps running until the text appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text(window->cboSearchString) == "handed over"; }));
    EXPECT_FALSE(std::filesystem::exists(dir / "tmp/sf_5"));
    Close();

    // With another editor chosen the message is not acted on.
    StoreShort("Default Text Editor", 1);
    Open();
    dir.Write("tmp/sf_6", "not taken");
    sent = RunProgram("sflemmy-send", {"6"}, dir.Path(), environment);
    ASSERT_EQ(sent.status, 0) << sent.err;
    // There is no event to wait for when nothing should happen, so the message is simply given
    // time to arrive.
    QTest::qWait(200);
    // This text comes from the history stored by the first run. The file must also remain, since a
    // message that is not acted on must not use it up.
    EXPECT_EQ(Text(window->cboSearchString), "handed over");
    EXPECT_TRUE(std::filesystem::exists(dir / "tmp/sf_6"));
}

// A library moved aside by an editor switch is deleted from the program's own folders at the
// next start; a file of that name in the folder the program was started from is not its own.
TEST_F(MainFormTest, StaleEditorLibraryIsDeletedAtStartUpFromTheProgramsOwnFoldersOnly)
{
    // The folders are set before Open because the clean-up happens during start-up.
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    SetEditorProgramFolder(dir.MakeDir("program"));
    std::string previous = std::filesystem::current_path();
    const std::string inProgram = dir.Write("program/TempEditor.DLL", "old library");
    const std::string perUser = dir.Write("data/Marrowby/Sifton/editors/TempEditor.DLL", "old library");
    const std::string elsewhere = dir.Write("cwd/TempEditor.DLL", "someone else's file");
    // Looking the library up by its bare name would find the file in this folder, so start-up runs
    // from here to show that it does not.
    std::filesystem::current_path(dir / "cwd");
    Open();
    // The working directory and the editor folder belong to the whole process. Both are put back
    // before the checks, so later tests do not inherit them.
    std::filesystem::current_path(previous);
    SetEditorProgramFolder("");
    EXPECT_FALSE(std::filesystem::exists(inProgram));
    EXPECT_FALSE(std::filesystem::exists(perUser));
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
