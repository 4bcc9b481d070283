// The window bases: placement and position kept in the real registry file across two form
// objects, the status bar panels, and two-part hints reaching tool tip and status bar.
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "MessageRecorder.h"
#include "TempSettings.h"
#include "settings/WindowPlacement.h"
#include "platform/registry/Registry.h"
#include "ui/Hints.h"
#include "ui/MinMaxForm.h"
#include "ui/PositionForm.h"
#include "ui/WindowFrame.h"

namespace {

// Handles the events already queued, so that the moves, state changes and layout work started by
// the calls before it are done when a test looks at the window.
void Settle()
{
    QApplication::processEvents();
}

// Puts a record into its stored form, so that a test can place it in the registry before a form
// opens. The length is given to the string because the bytes may contain zeros.
std::string PlacementBytes(const tagWINDOWPLACEMENT& record)
{
    std::uint8_t bytes[kPlacementSize];
    EncodePlacement(record, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Reads the placement a form left under `key`. A missing value fails the test and gives a zeroed
// record, so the caller can go on without an empty optional being read.
tagWINDOWPLACEMENT StoredPlacement(const TempSettings& settings, const char* key)
{
    tagWINDOWPLACEMENT record{};
    const auto stored = settings.Stored(key, "WindowPlacement");
    EXPECT_TRUE(stored);
    if (!stored)
        return record;
    EXPECT_EQ(stored->first, REG_BINARY);
    EXPECT_EQ(stored->second.size(), kPlacementSize);
    std::uint8_t bytes[kPlacementSize] = {};
    // The checks above record a failure but do not stop, so the copy is limited to the smaller
    // size: a short value leaves zeros at the end and a long one cannot run past the buffer.
    std::memcpy(bytes, stored->second.data(), std::min<std::size_t>(stored->second.size(), kPlacementSize));
    DecodePlacement(bytes, record);
    return record;
}

// Moves the mouse onto `widget` and off it again, as far as the status tip is concerned.
void Hover(QWidget* widget)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(widget, &enter);
}

// Takes the mouse off again; the hint's text must then leave the status bar.
void Unhover(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// Gives each test settings and a message recorder of its own. Forms are made inside the tests, so
// they are gone before the settings they write to.
class FormTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The show command is static and outlives the test that set it. Without this, forms in
        // later tests would still open as SW_SHOWNORMAL asks.
        TMinMaxForm::SetStartupShowCommand(SW_SHOWDEFAULT);
        EXPECT_EQ(messages.Count(), 0u);
    }

    TempSettings settings;
    MessageRecorder messages;
};

TEST_F(FormTest, MainWindowPlacementComesBack)
{
    // The stored rectangle is the window's frame, title bar and borders included.
    QRect frame;
    {
        // The block ends the form's life before the registry is read, because the placement must
        // be there once the form is gone. The next form with the same key then starts from it.
        TMinMaxForm form(nullptr, 0, "Sifton");
        form.show();
        form.setGeometry(100, 120, 500, 300);
        Settle();
        frame = form.frameGeometry();
    }
    const tagWINDOWPLACEMENT stored = StoredPlacement(settings, "Sifton");
    EXPECT_EQ(stored.length, 44u);
    EXPECT_EQ(stored.showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(stored.rcNormalPosition.left, frame.left());
    EXPECT_EQ(stored.rcNormalPosition.top, frame.top());
    // The stored right and bottom lie one past the last pixel, while QRect::right() is left +
    // width - 1. A frame at 100 that is 500 wide is stored with right 600, not 599.
    EXPECT_EQ(stored.rcNormalPosition.right, frame.left() + frame.width());
    EXPECT_EQ(stored.rcNormalPosition.bottom, frame.top() + frame.height());
    {
        TMinMaxForm form(nullptr, 0, "Sifton");
        form.show();
        Settle();
        EXPECT_EQ(form.geometry(), QRect(100, 120, 500, 300));
        form.showMaximized();
        Settle();
    }
    EXPECT_EQ(StoredPlacement(settings, "Sifton").showCmd, SW_SHOWMAXIMIZED);
    // A maximised window still stores its normal rectangle, so that it has a size to go back to.
    EXPECT_EQ(StoredPlacement(settings, "Sifton").rcNormalPosition.left, frame.left());
    {
        TMinMaxForm form(nullptr, 0, "Sifton");
        form.show();
        Settle();
        EXPECT_TRUE(form.isMaximized());
        EXPECT_EQ(form.normalGeometry(), QRect(100, 120, 500, 300));
    }
    // Started as a shell starts programs, a window left maximised opens in its normal rectangle.
    TMinMaxForm::SetStartupShowCommand(SW_SHOWNORMAL);
    TMinMaxForm form(nullptr, 0, "Sifton");
    form.show();
    Settle();
    EXPECT_FALSE(form.isMaximized());
    EXPECT_EQ(form.geometry(), QRect(100, 120, 500, 300));
}

TEST_F(FormTest, MinimisedFromMaximisedOpensMaximisedWhenRestored)
{
    // Says that the window was minimised while maximised: SW_MINIMIZE is how it opens, and the
    // flag is what restoring it must lead to.
    tagWINDOWPLACEMENT record{44, WPF_RESTORETOMAXIMIZED, SW_MINIMIZE, {-1, -1}, {-1, -1}, {50, 60, 450, 360}};
    settings.Store("Sifton\\BltinEditorForm", "WindowPlacement", REG_BINARY, PlacementBytes(record));
    {
        TMinMaxForm form(nullptr, 0, "Sifton\\BltinEditorForm");
        form.show();
        Settle();
        EXPECT_TRUE(form.isMinimized());
        EXPECT_TRUE(form.maximizeOnRestore);
        // Stands for the user restoring the window. The form must turn this into maximised and
        // clear maximizeOnRestore, so that the flag works only once.
        form.setWindowState(Qt::WindowNoState);
        Settle();
        EXPECT_TRUE(form.isMaximized());
        EXPECT_FALSE(form.maximizeOnRestore);
        form.showMinimized();
        Settle();
    }
    // Closed while minimised: kept as SW_MINIMIZE, to come back maximised.
    const tagWINDOWPLACEMENT stored = StoredPlacement(settings, "Sifton\\BltinEditorForm");
    EXPECT_EQ(stored.showCmd, SW_MINIMIZE);
    EXPECT_TRUE(stored.flags & WPF_RESTORETOMAXIMIZED);
}

TEST_F(FormTest, FirstStartIsLimitedToASmallScreen)
{
    // The designed frame's corner and client size; the frame's corner and, when limited, its
    // size as shown.
    struct Case {
        QPoint corner;
        QSize client;
        QPoint shown;
        std::optional<QSize> limited;
    };
    // A client area of 900 by 700 is too large, so the frame is cut to 639 by 479 and goes to the
    // corner. 550 + 300 = 850 runs over the edge, but the window itself fits, so it moves and
    // keeps its size. 400 + 200 = 600 and 300 + 100 = 400 fit, and nothing changes.
    const Case cases[] = {
        {{20, 30}, {900, 700}, {0, 0}, QSize(639, 479)},
        {{550, 420}, {300, 200}, {0, 0}, std::nullopt},
        {{400, 300}, {200, 100}, {400, 300}, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own key, Fresh0, Fresh1 and so on. A form leaves its placement behind,
        // and with a shared key the second case would no longer be a first start.
        const std::string key = "Fresh" + std::to_string(n++);
        TMinMaxForm form(nullptr, 0, key.c_str());
        form.resize(c.client);
        MoveFrameTo(&form, c.corner);
        form.show();
        Settle();
        // What the frame adds to the client area in width and height. The limit applies to the
        // whole frame, so an unlimited window is expected at its client size plus this.
        const QSize frame = form.frameGeometry().size() - form.size();
        // Limited by its frame, the title bar on the screen.
        EXPECT_EQ(form.frameGeometry().size(), c.limited.value_or(c.client + frame)) << key;
        EXPECT_EQ(form.frameGeometry().topLeft(), c.shown) << key;
    }
}

TEST_F(FormTest, PlacementTheScreenCannotTakeIsIgnored)
{
    // The first rectangle is far off the screen; the second is inside out, its right of 100 being
    // less than its left of 200.
    const PlacementRect rects[] = {{30000, 30000, 30400, 30300}, {200, 200, 100, 100}};
    for (const PlacementRect& rect : rects) {
        tagWINDOWPLACEMENT record{44, 0, SW_SHOWNORMAL, {-1, -1}, {-1, -1}, rect};
        settings.Store("Sifton", "WindowPlacement", REG_BINARY, PlacementBytes(record));
        TMinMaxForm form(nullptr, 0, "Sifton");
        // This geometry must survive show(). The record is stored anew in each round because the
        // form of the round before has written its own.
        form.setGeometry(40, 50, 300, 200);
        form.show();
        Settle();
        EXPECT_EQ(form.geometry(), QRect(40, 50, 300, 200));
    }
}

TEST_F(FormTest, StatusPanelsAndHints)
{
    TMinMaxForm form(nullptr, 0, nullptr);
    EXPECT_EQ(form.windowTitle(), "Persistent Window Placement");
    auto* central = new QWidget(&form);
    auto* button = new QPushButton("Start", central);
    new QVBoxLayout(central);
    central->layout()->addWidget(button);
    form.setCentralWidget(central);
    QAction* save = form.menuBar()->addMenu("&File")->addAction("&Save");
    // A hint is the short text, a bar and the long text: the short one becomes the tool tip, the
    // long one goes to the status bar.
    SetHint(button, "Start|Start the search (or stop it)");
    SetHint(save, "Save|Save the output list to a file");
    form.resize(600, 300);
    form.show();
    Settle();

    EXPECT_EQ(button->toolTip(), "Start");
    EXPECT_EQ(save->toolTip(), "Save");
    Hover(button);
    EXPECT_EQ(form.StatusText(0), "Start the search (or stop it)");
    Unhover(button);
    EXPECT_EQ(form.StatusText(0), "");
    // Does what pointing at the menu entry would do, without opening the menu.
    save->showStatusText(&form);
    EXPECT_EQ(form.StatusText(0), "Save the output list to a file");

    form.SetStatusText("12 match(es) so far", 0);
    // SetStatusText puts two spaces before the text; hints, as checked above, are shown without
    // them.
    EXPECT_EQ(form.StatusText(0), "  12 match(es) so far");
    const int before = form.StatusPanel(0)->sizeHint().width();
    form.SetStatusText("Found", 1);
    Settle();
    EXPECT_EQ(form.StatusText(1), "  Found");
    // The left panel gives up just what the right one takes: the text with its two spaces, plus 8
    // pixels. rightPanelWidth must hold the same number.
    EXPECT_EQ(before - form.StatusPanel(0)->sizeHint().width(),
              form.StatusPanel(1)->fontMetrics().horizontalAdvance("  Found") + 8);
    EXPECT_EQ(form.rightPanelWidth, before - form.StatusPanel(0)->sizeHint().width());
    EXPECT_GE(form.StatusPanel(1)->width(), form.StatusPanel(1)->fontMetrics().horizontalAdvance("  Found"));
    // A null text empties the panel, without the two spaces.
    form.SetStatusText(nullptr, 0);
    EXPECT_EQ(form.StatusText(0), "");
    // A narrow window is not held wide by its status panels.
    form.resize(120, 300);
    Settle();
    EXPECT_LE(form.width(), 200);

    // A secondary window shows the long hint in its one status text.
    TPositionForm dialog(nullptr, nullptr);
    auto* ok = new QPushButton("OK", dialog.Body());
    SetHint(ok, "OK|Close this window");
    dialog.show();
    Settle();
    Hover(ok);
    EXPECT_EQ(dialog.StatusText(), "Close this window");
    EXPECT_EQ(ok->toolTip(), "OK");
    // Unlike the main window's panels, this status text is not indented.
    dialog.SetStatusText("Replaced 3 strings");
    EXPECT_EQ(dialog.StatusText(), "Replaced 3 strings");
    dialog.SetStatusText(static_cast<const char*>(nullptr));
    EXPECT_EQ(dialog.StatusText(), "");
}

TEST_F(FormTest, SecondaryWindowPositionComesBack)
{
    {
        TPositionForm form(nullptr, "CommitForm");
        // The form puts "Sifton\" before the name it is given.
        EXPECT_STREQ(form.KeyName(), "Sifton\\CommitForm");
        form.resize(300, 200);
        form.show();
        form.move(150, 90);
        Settle();
    }
    const auto stored = settings.Stored("Sifton\\CommitForm", "WindowPos");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, REG_DWORD);
    // The low word is the left edge and the high word the top, lowest byte first: 150 is 0x96 and
    // 90 is 0x5a. The length of 4 is needed because the string would otherwise end at the first
    // zero byte.
    EXPECT_EQ(stored->second, std::string("\x96\x00\x5a\x00", 4));  // left 150, top 90
    TPositionForm form(nullptr, "CommitForm");
    form.resize(300, 200);
    form.show();
    Settle();
    EXPECT_EQ(form.pos(), QPoint(150, 90));
}

TEST_F(FormTest, StoredPositionIsPulledOntoThePrimaryScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Packs a corner as it is stored, top first in the arguments. The left edge is masked so that
    // a negative one does not spill into the top: word(70, -20) is 0x0046FFEC.
    auto word = [](int top, int left) {
        const std::uint32_t v = (static_cast<std::uint32_t>(top) << 16) | (static_cast<std::uint32_t>(left) & 0xFFFF);
        return std::string(reinterpret_cast<const char*>(&v), 4);
    };
    // The window's size with its frame, which the corner keeps on the screen.
    QSize frame;
    {
        // Opened without a key name, only to measure the frame, whose size the right and bottom
        // limits depend on.
        TPositionForm probe(nullptr, nullptr);
        probe.resize(300, 200);
        probe.show();
        Settle();
        frame = probe.frameGeometry().size();
    }
    struct Case {
        std::string stored;
        QPoint shown;
    };
    // A coordinate before the screen's edge becomes 30, and one too far is pulled back until the
    // frame ends 10 pixels inside; the other coordinate stays. With a frame 300 wide on a screen
    // 800 wide, a left edge of 5000 becomes 490.
    const Case cases[] = {
        {word(-1, -1), {40, 50}},                                    // -1 counts as none
        {word(70, -20), {30, 70}},                                   // off the left edge
        {word(-5, 60), {60, 30}},                                    // above the top
        {word(80, 5000), {screen.width() - frame.width() - 10, 80}},    // right of the screen
        {word(5000, 80), {80, screen.height() - frame.height() - 10}},  // below it
    };
    for (const Case& c : cases) {
        settings.Store("Sifton\\EditorSelForm", "WindowPos", REG_DWORD, c.stored);
        TPositionForm form(nullptr, "EditorSelForm");
        form.resize(300, 200);
        // Where the window stays when the stored value counts as none.
        form.move(40, 50);
        form.show();
        Settle();
        EXPECT_EQ(form.pos(), c.shown);
    }
}

}  // namespace
