// The search run on screen: typed fields, the Start button, Enter, Stop in the middle of a
// run, the no-file-spec box and the commands that are not there yet.
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <functional>
#include <unistd.h>

#include "help/Htmlhlp.h"
#include "MainFormFixture.h"

namespace {

class MainFormSearch : public MainFormTest {
protected:
    void WriteSmallTree()
    {
        dir.Write("tree/a.txt", "one needle\nnothing\nneedle two needle\n");
        dir.Write("tree/b.txt", "no match here\n");
        dir.Write("tree/sub/c.txt", "needle\n");
        dir.Write("tree/d.log", "needle\n");
    }
    // Types into a combo box and leaves it with Tab, as a user does.
    void TypeInto(QComboBox* combo, const std::string& text)
    {
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QString::fromStdString(text));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
    }
    // Opens the window with a regular-expression search of the *.txt files of `folder` typed in.
    void OpenRegexSearch(const char* pattern, const std::string& folder)
    {
        Open();
        window->show();
        window->cboSearchString->setEditText(pattern);
        window->cboFileSpec->setEditText("*.txt");
        window->cboStartDirs->setEditText(QString::fromStdString(folder));
        window->chRegExpr->setChecked(true);
    }
    // Starts the run with a click and clicks again (Stop) 300 ms later, while it still runs.
    // Returns how long the run took to end after that click.
    std::chrono::steady_clock::duration StartAndStopAfterAWhile()
    {
        using Clock = std::chrono::steady_clock;
        Clock::time_point clicked;
        QTimer::singleShot(300, [&] {
            EXPECT_TRUE(window->run->Running());
            clicked = Clock::now();
            QTest::mouseClick(SearchButton(), Qt::LeftButton);
        });
        QTest::mouseClick(SearchButton(), Qt::LeftButton);
        return Clock::now() - clicked;
    }
    // Starts the search and clicks Stop once the status line tells that `name` is being searched
    // (the pattern has been tried by then, however long that took), and a little later.
    std::chrono::steady_clock::duration StartAndStopWhileSearching(const std::string& name)
    {
        using Clock = std::chrono::steady_clock;
        Clock::time_point clicked;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (Status().find(name) == std::string::npos)
                return;
            poll.stop();
            QTimer::singleShot(100, [&] {
                EXPECT_TRUE(window->run->Running());
                clicked = Clock::now();
                QTest::mouseClick(SearchButton(), Qt::LeftButton);
            });
        });
        poll.start(10);
        QTest::mouseClick(SearchButton(), Qt::LeftButton);
        return Clock::now() - clicked;
    }
    void ShowActive()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(MainFormSearch, TypedFieldsAndStartButtonListTheMatchesAndTheSummary)
{
    WriteSmallTree();
    Open();
    ShowActive();
    TypeInto(window->cboSearchString, "needle");
    TypeInto(window->cboFileSpec, "*.txt");
    TypeInto(window->cboStartDirs, dir / "tree/");
    window->chSubDirs->setChecked(true);

    QTest::mouseClick(SearchButton(), Qt::LeftButton);

    std::vector<std::string> entries = Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "----4 match(es) found in 2 file(s). 3 file(s) searched----");
    EXPECT_EQ(Status(), "  ----4 match(es) found in 2 file(s). 3 file(s) searched----");
    EXPECT_NE(std::find(entries.begin(), entries.end(), dir / "tree/a.txt (ascii, Unix)"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "3\tneedle two needle"), entries.end());
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];

    // Leaving the start list took its trailing slash off; each field's text heads its history.
    EXPECT_EQ(Text(window->cboStartDirs), dir / "tree");
    EXPECT_EQ(Items(window->cboSearchString).front(), "needle");
    EXPECT_EQ(Items(window->cboFileSpec).front(), "*.txt");
    EXPECT_EQ(Items(window->cboStartDirs).front(), dir / "tree");

    // Matches enable saving and printing; the controls are back and the button starts again.
    EXPECT_TRUE(window->FileSaveToFile->isEnabled());
    EXPECT_TRUE(window->FilePrint->isEnabled());
    EXPECT_TRUE(window->cboSearchString->isEnabled());
    EXPECT_TRUE(window->FileExit->isEnabled());
    EXPECT_EQ(window->ActionSearch->text().toStdString(), "&Start search");
}

TEST_F(MainFormSearch, EnterInAComboBoxSearchesAndARunWithoutMatchesLeavesSaveDisabled)
{
    WriteSmallTree();
    Open();
    ShowActive();
    window->cboFileSpec->setEditText("*.txt");
    window->cboStartDirs->setEditText(QString::fromStdString(dir / "tree"));
    window->cboSearchString->lineEdit()->setFocus();
    QTest::keyClicks(window->cboSearchString->lineEdit(), "absent");
    QTest::keyClick(window->cboSearchString->lineEdit(), Qt::Key_Return);

    EXPECT_EQ(Entries(), (std::vector<std::string>{"----0 match(es) found in 0 file(s). 2 file(s) searched----"}));
    // The combo box did not take the Enter as an item of its own: the text is in the history once,
    // from leaving the box when the run disabled it.
    EXPECT_EQ(Items(window->cboSearchString), std::vector<std::string>{"absent"});
    EXPECT_FALSE(window->FileSaveToFile->isEnabled());
    EXPECT_FALSE(window->FilePrint->isEnabled());
}

TEST_F(MainFormSearch, EmptyStartListSearchesTheCurrentFolder)
{
    dir.Write("cwd/x.txt", "needle\n");
    std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(dir / "cwd");
    Open();
    window->cboSearchString->setEditText("needle");
    window->cboFileSpec->setEditText("*.txt");
    window->OnBtnStartSearchClick();
    std::filesystem::current_path(previous);

    EXPECT_EQ(Text(window->cboStartDirs), ".");
    EXPECT_EQ(Entries().back(), "----1 match(es) found in 1 file(s). 1 file(s) searched----");
}

TEST_F(MainFormSearch, StopInTheMiddleOfALargeRun)
{
    // Enough files that the run is far from done when the first entries show.
    std::string line(60, 'x');
    line += " needle\n";
    std::string body;
    for (int i = 0; i < 300; ++i)
        body += line;
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i)
        dir.Write("big/d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".txt", body);
    Open();
    window->cboSearchString->setEditText("needle");
    window->cboFileSpec->setEditText("*.txt");
    window->cboStartDirs->setEditText(QString::fromStdString(dir / "big"));
    window->chSubDirs->setChecked(true);

    // A click on the (stop) button as soon as some entries are listed, then nothing more.
    bool runningSeen = false, stopIconText = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window->listModel->rowCount() < 100)
            return;
        poll.stop();
        runningSeen = window->run->Running();
        stopIconText = window->ActionSearch->text() == "&Stop Search!";
        EXPECT_FALSE(window->cboSearchString->isEnabled());
        EXPECT_FALSE(window->FileExit->isEnabled());
        EXPECT_TRUE(SearchButton()->isEnabled());
        QTest::mouseClick(SearchButton(), Qt::LeftButton);
    });
    poll.start(0);
    QTest::mouseClick(SearchButton(), Qt::LeftButton);

    EXPECT_TRUE(runningSeen);
    EXPECT_TRUE(stopIconText);
    std::vector<std::string> entries = Entries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[entries.size() - 3], "*********** USER ABORTED SEARCH ! ***********");
    EXPECT_EQ(entries[entries.size() - 2], "");
    int matches = 0, matched = 0, searched = 0;
    ASSERT_EQ(std::sscanf(entries.back().c_str(), "----%d match(es) found in %d file(s). %d file(s) searched----",
                          &matches, &matched, &searched),
              3);
    EXPECT_LT(searched, kFiles);
    // Within one file of the stop request.
    EXPECT_LE(matched, searched);
    EXPECT_GE(matched, searched - 1);
    EXPECT_FALSE(window->run->Running());
    EXPECT_EQ(window->ActionSearch->text().toStdString(), "&Start search");
    EXPECT_TRUE(window->cboSearchString->isEnabled());
}

// A back-reference pattern the regular-expression library takes minutes to decide on a line that
// holds every string a match needs: Stop still ends the run at once.
TEST_F(MainFormSearch, StopEndsTheRunAtOnceWhileTheLibraryDoesNotAnswer)
{
    dir.Write("slow/a.txt", "x first\n");
    std::string slow = dir.Write("slow/b.txt", "x" + std::string(3000, 'a') + "\n");
    OpenRegexSearch("\\(.*\\)*\\1\\1x", dir / "slow");
    EXPECT_LT(StartAndStopWhileSearching("b.txt"), std::chrono::seconds(1));

    EXPECT_EQ(Entries(), (std::vector<std::string>{
                             dir / "slow/a.txt (ascii, Unix)",
                             "1\tx first",
                             "*** The search of \"" + slow + "\" did not finish ***",
                             "*********** USER ABORTED SEARCH ! ***********",
                             "",
                             "----1 match(es) found in 1 file(s). 2 file(s) searched----",
                         }));
    EXPECT_FALSE(window->run->Running());
    EXPECT_TRUE(window->cboSearchString->isEnabled());
}

// The library takes minutes to compile this pattern: the window answers meanwhile, and Stop ends
// the run at once without a word about the pattern.
TEST_F(MainFormSearch, StopEndsTheRunAtOnceWhileThePatternCompiles)
{
    dir.Write("slow/a.txt", "aaa\n");
    OpenRegexSearch("^a*+++++", dir / "slow");
    // Meanwhile the status line shows that the run has begun.
    std::string meanwhile;
    QTimer::singleShot(200, [&] { meanwhile = Status(); });
    EXPECT_LT(StartAndStopAfterAWhile(), std::chrono::seconds(1));
    EXPECT_EQ(meanwhile, "  0 match(es) so far. Searching " + dir / "slow");

    EXPECT_EQ(Entries(), (std::vector<std::string>{
                             "*********** USER ABORTED SEARCH ! ***********",
                             "",
                             "----0 match(es) found in 0 file(s). 0 file(s) searched----",
                         }));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(window->run->Running());
    EXPECT_TRUE(window->cboSearchString->isEnabled());
}

TEST_F(MainFormSearch, NoFileSpecAsksWithAHelpButtonThatOpensTheTopic)
{
    WriteSmallTree();
    Open();
    window->cboSearchString->setEditText("needle");
    window->cboStartDirs->setEditText(QString::fromStdString(dir / "tree"));
    window->OnBtnStartSearchClick();

    ASSERT_EQ(boxes.Count(), 1u);
    const MessageRequest& box = boxes.messages[0];
    EXPECT_EQ(box.text, "No file spec was specified. Click the Help button to see the relevant Help page. This will "
                        "show you the best way to specify directories and file specs");
    EXPECT_EQ(box.caption, "Sifton");
    EXPECT_EQ(box.style, unsigned(MB_OK | MB_ICONQUESTION | MB_HELP));
    EXPECT_EQ(box.owner, window.get());
    ASSERT_TRUE(box.help);
    MessageRequest copy = box;
    copy.help();
    ASSERT_EQ(boxes.Count(), 2u);
    // Help reaches the help system (which, not started here, says that its file is not loaded).
    EXPECT_EQ(boxes.messages[1].text.rfind("The help file for Sifton", 0), 0u) << boxes.messages[1].text;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"----0 match(es) found in 0 file(s). 0 file(s) searched----"}));
}

TEST_F(MainFormSearch, ClosingDuringARunStopsItAndThenCloses)
{
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += "a needle line\n";
    for (int i = 0; i < 200; ++i)
        dir.Write("big/f" + std::to_string(i) + ".txt", body);
    Open();
    window->show();
    window->cboSearchString->setEditText("needle");
    window->cboFileSpec->setEditText("*.txt");
    window->cboStartDirs->setEditText(QString::fromStdString(dir / "big"));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window->listModel->rowCount() >= 10) {
            poll.stop();
            window->close();
        }
    });
    poll.start(0);
    window->OnBtnStartSearchClick();

    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Entries()[Entries().size() - 3], "*********** USER ABORTED SEARCH ! ***********");
}

}  // namespace

// Every way to ask for help from the main window opens its own topic in the help viewer (a
// stand-in control registered in the system hive, which logs the addresses it is given).
TEST_F(MainFormSearch, HelpCommandsOpenTheirTopics)
{
    const std::string chm = dir.Write("help/Sifton.chm", "ITSF");
    dir.Write("system.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\"
                            "InprocServer32]\n@=\"" SIFTON_BUILD_DIR "/libHelpControlStandIn.so\"\n");
    UseRegistryFiles(dir / "config/Marrowby/user.reg", dir / "system.reg");
    setenv("HELP_STANDIN_LOG", (dir / "help.log").c_str(), 1);
    struct HelpOff {
        ~HelpOff()
        {
            CloseHelp();
            unsetenv("HELP_STANDIN_LOG");
        }
    } helpOff;
    ASSERT_TRUE(InitHelpSearching({dir / "help"}));
    WriteSmallTree();
    Open();
    ShowActive();

    const std::string fileSpecs = "Misc\\Specifying_file_specs_and_search_directories.htm";
    const std::pair<std::function<void()>, std::string> requests[] = {
        {[&] { window->HelpContents->trigger(); }, "The_main_window.htm"},
        {[&] { QTest::keyClick(window->cboFileSpec->lineEdit(), Qt::Key_F1); }, "The_main_window.htm"},
        {[&] { window->mnuCustSupport->trigger(); }, "Misc\\Customer_Support.htm"},
        {[&] {
             // The Help button of the box that says no file spec was given.
             window->cboSearchString->setEditText("needle");
             window->cboFileSpec->setEditText("");
             window->cboStartDirs->setEditText(QString::fromStdString(dir / "tree"));
             window->OnBtnStartSearchClick();
             ASSERT_EQ(boxes.Count(), 1u);
             ASSERT_TRUE(boxes.messages[0].help);
             MessageRequest box = boxes.messages[0];
             box.help();
         },
         fileSpecs},
    };
    for (const auto& [request, topic] : requests) {
        unlink((dir / "help.log").c_str());
        boxes.Clear();
        request();
        EXPECT_EQ(ReadFileBytes(dir / "help.log"), "0 " + chm + "::/HTML_Files\\" + topic + "\n") << topic;
        EXPECT_EQ(boxes.Count(), topic == fileSpecs ? 1u : 0u) << topic;
    }
}
