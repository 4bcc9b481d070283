// The help viewer library as the program uses it: loaded with dlopen, HtmlHelpA with the
// addresses of the program's topics, one window that shows them, under the offscreen platform.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>

#include <gtest/gtest.h>

#include "HelpTopics.h"
#include "HtmlHelpApi.h"
#include "TempDir.h"

namespace {

// The library is loaded once for all tests, and its pointers are static for that reason. What
// separates the tests is TearDown, which closes the viewer's window, so each Show at the start of
// a test opens a new one.
class HelpViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The window keeps its size under the user's configuration folder: a test's own.
        config = std::make_unique<TempDir>();
        // Set before the library is loaded and any window exists, so that neither reads nor writes
        // the user's own settings.
        setenv("XDG_CONFIG_HOME", config->Path().c_str(), 1);
        library = dlopen((std::string(SIFTON_BUILD_DIR) + "/HHCTRL.OCX").c_str(), RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        htmlHelpA = reinterpret_cast<HtmlHelpAFunc>(dlsym(library, "HtmlHelpA"));
        htmlHelpW = reinterpret_cast<HtmlHelpWFunc>(dlsym(library, "HtmlHelpW"));
    }
    static void TearDownTestSuite()
    {
        if (library)
            dlclose(library);
        // The folder goes last, after the library that may still use it.
        config.reset();
    }
    void SetUp() override { ASSERT_TRUE(htmlHelpA && htmlHelpW); }
    // Closing needs neither an owner window nor an address.
    void TearDown() override { htmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0); }

    // Joins the parts with a backslash, as the topic names in programTopics do, so most tests also
    // exercise the conversion to the slashes used inside the help file.
    static std::string Address(const std::string& topic) { return BuiltHelpFile() + "::/HTML_Files\\" + topic; }

    // Sends a request and lets Qt handle the events it has queued, so that the window is shown and
    // laid out before a test looks at it. A refused request comes back as null.
    static QWidget* Show(const std::string& address, unsigned command = HH_DISPLAY_TOPIC)
    {
        void* window = htmlHelpA(nullptr, address.c_str(), command, 0);
        QApplication::processEvents();
        return static_cast<QWidget*>(window);
    }

    // The window must not be null, which is why callers assert that first. The child is found by
    // its object name, as are the panes and boxes below; renaming one in the viewer breaks these
    // tests.
    static QTextBrowser* Topic(QWidget* window) { return window->findChild<QTextBrowser*>("HelpTopic"); }

    static inline std::unique_ptr<TempDir> config;
    static inline void* library = nullptr;
    static inline HtmlHelpAFunc htmlHelpA = nullptr;
    static inline HtmlHelpWFunc htmlHelpW = nullptr;
};

TEST_F(HelpViewer, EveryTopicOfTheProgramOpensInTheOneWindowUnderItsTitle)
{
    // Holds the window of the first request; every later topic has to appear in that same window.
    QWidget* first = nullptr;
    for (const HelpTopic& topic : programTopics) {
        QWidget* window = Show(Address(topic.file));
        ASSERT_NE(window, nullptr) << topic.file;
        if (!first)
            first = window;
        EXPECT_EQ(window, first) << "a second request reuses the window";
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Topic(window)->documentTitle(), topic.title);
        EXPECT_TRUE(window->windowTitle().startsWith(topic.title)) << window->windowTitle().toStdString();
        // Showing a topic must also move the mark in the contents tree, so the current item has to
        // carry the title of the topic just shown.
        QTreeWidgetItem* marked = window->findChild<QTreeWidget*>("tvContents")->currentItem();
        ASSERT_NE(marked, nullptr) << topic.file << " is not marked in the contents";
        EXPECT_EQ(marked->text(0), topic.title);
    }
}

TEST_F(HelpViewer, EveryFormOfTheAddressLeadsToTheTopic)
{
    std::string file = BuiltHelpFile();
    std::u16string wide = u"::/HTML_Files/Misc/Customer_Support.htm";
    // Slashes and backslashes, a missing leading slash, both storage prefixes and an anchor must
    // all reach the same page. The last address is the file alone, which opens the help file's
    // default topic.
    for (std::string address : {file + "::/HTML_Files/The_main_window.htm",
                                file + "::HTML_Files\\The_main_window.htm",
                                "mk:@MSITStore:" + file + "::/HTML_Files/The_main_window.htm",
                                "ms-its:" + file + "::/HTML_Files/The_main_window.htm#fields", file}) {
        QWidget* window = Show(address);
        ASSERT_NE(window, nullptr) << address;
        EXPECT_EQ(Topic(window)->documentTitle(), "Main window") << address;
    }
    // Widens the path byte by byte, which gives the right characters only while the build
    // directory's path is plain ASCII.
    std::u16string wideAddress = std::u16string(file.begin(), file.end()) + wide;
    auto* window = static_cast<QWidget*>(htmlHelpW(nullptr, wideAddress.c_str(), HH_DISPLAY_TOPIC, 0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Topic(window)->documentTitle(), "Customer Support");
}

TEST_F(HelpViewer, RequestsThatCannotBeShownReturnZeroWithTheReason)
{
    // The last case has a good address, so its refusal can only come from the command.
    struct Case {
        std::string address;
        unsigned command;
        int error;
    } cases[] = {
        {"/nonexistent/Sifton.chm::/HTML_Files/The_main_window.htm", HH_DISPLAY_TOPIC, ENOENT},
        {"", HH_DISPLAY_TOPIC, EINVAL},
        {"::/HTML_Files/The_main_window.htm", HH_DISPLAY_TOPIC, EINVAL},
        {Address("The_main_window.htm"), 0x7777, EINVAL},
    };
    for (const Case& c : cases) {
        // A stale value from the case before must not pass for this one's reason.
        errno = 0;
        EXPECT_EQ(htmlHelpA(nullptr, c.address.c_str(), c.command, 0), nullptr) << c.address;
        EXPECT_EQ(errno, c.error) << c.address;
    }
    // A null address is refused for a topic, although HH_CLOSE_ALL takes one.
    EXPECT_EQ(htmlHelpA(nullptr, nullptr, HH_DISPLAY_TOPIC, 0), nullptr);
}

// A missing topic is not a failed request: the window comes back, names the path it looked for
// with its slashes converted, and still offers the contents of the file.
TEST_F(HelpViewer, AMissingTopicShowsAPageThatSaysSoInsideTheViewer)
{
    QWidget* window = Show(Address("Misc\\No_such_topic.htm"));
    ASSERT_NE(window, nullptr);
    QTextBrowser* topic = Topic(window);
    EXPECT_EQ(topic->documentTitle(), "Topic not found");
    EXPECT_TRUE(topic->toPlainText().contains("/HTML_Files/Misc/No_such_topic.htm"));
    EXPECT_GT(window->findChild<QTreeWidget*>("tvContents")->topLevelItemCount(), 0);
    // The viewer goes on working.
    EXPECT_EQ(Topic(Show(Address("Commit_window.htm")))->documentTitle(), "Commit changes window");
}

TEST_F(HelpViewer, ADamagedOrCutShortHelpFileGivesAMessageInsteadOfACrash)
{
    std::string whole = ReadFileBytes(BuiltHelpFile());
    TempDir dir;
    // With 100 bytes the file itself is refused. With a quarter of it the file opens but the
    // topic's data is gone, so the page must blame the topic and not the file.
    struct Case {
        std::size_t keep;
        const char* title;
    } cases[] = {
        {100, "Help file cannot be read"},
        {whole.size() / 4, "Topic cannot be read"},
    };
    for (const Case& c : cases) {
        // The length is part of the name, so each case gives the viewer a path it has not been
        // asked for before.
        std::string path = dir.Write("Cut" + std::to_string(c.keep) + ".chm", whole.substr(0, c.keep));
        QWidget* window = Show(path + "::/HTML_Files\\The_main_window.htm");
        ASSERT_NE(window, nullptr) << c.keep;
        EXPECT_EQ(Topic(window)->documentTitle(), c.title) << c.keep;
        EXPECT_TRUE(Topic(window)->toPlainText().contains("install")) << c.keep;
    }
    std::string text = dir.Write("Text.chm", "plain text, not a help file\n");
    EXPECT_EQ(Topic(Show(text + "::/HTML_Files/The_main_window.htm"))->documentTitle(), "Help file cannot be read");
}

TEST_F(HelpViewer, LinksPicturesBackAndForwardWork)
{
    QWidget* window = Show(Address("The_main_window.htm"));
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    QTextBrowser* topic = Topic(window);
    // Asks the browser as it would ask itself while laying out the page: the relative address is
    // resolved against the topic's own. fromData gives a null image when the bytes are missing or
    // are no picture.
    QVariant picture = topic->loadResource(QTextDocument::ImageResource,
                                           topic->source().resolved(QUrl("Images/sifton.png")));
    EXPECT_FALSE(QImage::fromData(picture.toByteArray()).isNull()) << "the picture is read from the help file";

    // The signal is emitted directly, which spares the test from finding the link's place on the
    // page.
    emit topic->anchorClicked(QUrl("Misc/Customer_Support.htm"));
    EXPECT_EQ(topic->documentTitle(), "Customer Support");
    // This link is right only when resolved against the topic just opened: from /HTML_Files/Misc/,
    // ".." leads back to /HTML_Files/. A viewer that kept the first page as its base would miss
    // it.
    emit topic->anchorClicked(QUrl("../Commit_window.htm"));
    EXPECT_EQ(topic->documentTitle(), "Commit changes window");
    // The history now holds Main window, Customer Support and Commit changes window, with the last
    // one current. Two steps back reach the first, and one step forward returns to the second.
    QTest::keyClick(topic, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(topic->documentTitle(), "Customer Support");
    QTest::keyClick(topic, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(topic->documentTitle(), "Main window");
    QTest::keyClick(topic, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(topic->documentTitle(), "Customer Support");
}

TEST_F(HelpViewer, ContentsIndexAndSearchLeadToTopics)
{
    QWidget* window = Show(Address("The_main_window.htm"), HH_DISPLAY_TOC);
    ASSERT_NE(window, nullptr);
    QTextBrowser* topic = Topic(window);
    auto* panes = window->findChild<QTabWidget*>("HelpNavigation");

    auto* contents = window->findChild<QTreeWidget*>("tvContents");
    EXPECT_EQ(panes->currentWidget(), contents);
    // The search has to be recursive, since entries may lie below others. Exactly one match is
    // required because the first is activated next.
    QList<QTreeWidgetItem*> commit = contents->findItems("Commit changes window", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(commit.size(), 1);
    emit contents->itemActivated(commit[0], 0);
    EXPECT_EQ(topic->documentTitle(), "Commit changes window");

    // The window is reused, so the result can be ignored and the pointers found earlier stay good.
    // Only the pane in front changes.
    Show(Address("The_main_window.htm"), HH_DISPLAY_INDEX);
    auto* keyword = window->findChild<QLineEdit*>("edKeyword");
    // The keyword box lies inside its pane, so the pane is the box's parent and not the box
    // itself.
    EXPECT_EQ(panes->currentWidget(), keyword->parentWidget());
    QTest::keyClicks(keyword, "regular");
    QTest::keyClick(keyword, Qt::Key_Return);
    EXPECT_EQ(topic->documentTitle(), "Regular expressions");

    // Qt reports a focus widget only while one of the application's windows is active, and the
    // check after Alt+S depends on it.
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    auto* words = window->findChild<QLineEdit*>("edSearchWords");
    EXPECT_EQ(panes->currentWidget(), words->parentWidget());
    EXPECT_EQ(QApplication::focusWidget(), words) << "Alt+S brings the search pane and its box to the front";
    QTest::keyClicks(words, "telephone");
    QTest::keyClick(words, Qt::Key_Return);
    auto* found = window->findChild<QListWidget*>("lstFoundTopics");
    // One result is expected because a single topic holds this word, which HelpSearchTest.cpp
    // confirms by counting.
    ASSERT_EQ(found->count(), 1);
    EXPECT_EQ(found->item(0)->text(), "Customer Support");
    emit found->itemActivated(found->item(0));
    EXPECT_EQ(topic->documentTitle(), "Customer Support");
}

TEST_F(HelpViewer, TopicTextCanBeSelectedAndCopied)
{
    // Copies through the browser's own selection, so what arrives on the clipboard is the page as
    // shown, without its tags.
    QTextBrowser* topic = Topic(Show(Address("Misc\\Customer_Support.htm")));
    topic->selectAll();
    topic->copy();
    EXPECT_TRUE(QApplication::clipboard()->text().contains("+61 2 5550 1234"));
}

TEST_F(HelpViewer, TheWindowKeepsItsSizeForTheNextTime)
{
    QWidget* window = Show(Address("The_main_window.htm"));
    ASSERT_NE(window, nullptr);
    // The size must differ from the one a new window gets by default, or the comparison at the end
    // would prove nothing.
    window->resize(733, 511);
    // Lets the resize take effect before the window is closed.
    QApplication::processEvents();
    // Without this the next request would reuse the open window, and the size would match without
    // having been stored. The old pointer is not used again after this call.
    htmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
    window = Show(Address("Commit_window.htm"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(733, 511));
}

}  // namespace
