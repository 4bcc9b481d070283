// Window placement under a real window manager, where a window has a frame and a title bar and
// the frame's size is known only once the window is shown: windows come back where they were,
// frame and all, and never with their title bar off the screen.
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "TempSettings.h"
#include "XSession.h"
#include "replace/CommitForm.h"
#include "replace/TextSwapForm.h"
#include "settings/WindowPlacement.h"
#include "ui/MinMaxForm.h"
#include "ui/PositionForm.h"
#include "ui/WindowFrame.h"

namespace {

// Asks `done` every 20 ms and lets events run in between, which the window needs to get its frame.
// The last question comes after the last wait, so a condition met just then still counts.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done())
            return true;
        QTest::qWait(20);
    }
    return done();
}

// The frame rectangle as the window system has it now; empty while the window is not framed.
QRect FrameOf(const QWidget& window)
{
    // There is no window handle until the window has been created, and its margins are null until
    // the window manager has framed it.
    const QWindow* handle = window.windowHandle();
    if (!handle || !window.isVisible() || handle->frameMargins().isNull())
        return {};
    return window.geometry().marginsAdded(handle->frameMargins());
}

// Waits until the window is framed and its frame has stayed put for a moment.
QRect SettledFrame(const QWidget& window)
{
    QRect last;
    int still = 0;
    WaitFor([&] {
        const QRect now = FrameOf(window);
        // Ten equal readings in a row, about 200 ms, count as settled. A change or an unframed
        // window starts the count again.
        still = (!now.isEmpty() && now == last) ? still + 1 : 0;
        last = now;
        return still >= 10;
    });
    // When the time runs out this is the latest reading, which may be empty; callers that depend
    // on a frame check for that.
    return last;
}

// Stores `frame` as a normal window's placement. Right and bottom are left + width and top +
// height, one past the last pixel, not QRect's own right() and bottom().
std::string PlacementBytes(const QRect& frame)
{
    tagWINDOWPLACEMENT record{kPlacementSize, 0, SW_SHOWNORMAL, {-1, -1}, {-1, -1},
                              {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()}};
    std::uint8_t bytes[kPlacementSize];
    EncodePlacement(record, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Reads the frame back, undoing the sums in PlacementBytes. A missing value or one of the wrong
// size gives an empty rectangle, which equals none of the frames expected here.
QRect StoredFrame(const TempSettings& settings, const char* key)
{
    const auto stored = settings.Stored(key, "WindowPlacement");
    if (!stored || stored->second.size() != kPlacementSize)
        return {};
    std::uint8_t bytes[kPlacementSize];
    std::memcpy(bytes, stored->second.data(), kPlacementSize);
    tagWINDOWPLACEMENT record{};
    DecodePlacement(bytes, record);
    const PlacementRect& r = record.rcNormalPosition;
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Reads a corner kept as two 16-bit words, left in the low one. The words are signed, so 0xFFEC is
// -20. Without a usable value the result is a corner that no test expects.
QPoint StoredCorner(const TempSettings& settings, const char* key)
{
    const auto stored = settings.Stored(key, "WindowPos");
    if (!stored || stored->second.size() != 4)
        return {-1000, -1000};
    std::uint32_t bits = 0;
    std::memcpy(&bits, stored->second.data(), 4);
    return {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
}

// A macro, because GTEST_SKIP returns from the function it is written in; in a helper function it
// would leave only the helper, and the caller would carry on.
#define SKIP_WITHOUT_WINDOW_MANAGER()                                                              \
    if (!CurrentXSession() || !CurrentXSession()->Running())                                      \
    GTEST_SKIP() << "no X server with a window manager: "                                          \
                 << (CurrentXSession() ? CurrentXSession()->Problem() : std::string("not started"))

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_WINDOW_MANAGER(); }
    TempSettings settings;
};

TEST_F(PlacementTest, AStoredFrameComesBackAsItWasAndIsStoredUnchanged)
{
    // The first window of the program: the frame's size is not known before it is shown.
    const QRect kept(100, 120, 520, 400);
    settings.Store("Sifton\\BltinEditorForm", "WindowPlacement", REG_BINARY, PlacementBytes(kept));
    // Each form stores its placement when it goes and the next one starts from it, so an error of
    // a title bar's height would grow with each round.
    for (int round = 0; round < 3; ++round) {
        TMinMaxForm form(nullptr, 0, "Sifton\\BltinEditorForm");
        form.show();
        EXPECT_EQ(SettledFrame(form), kept) << "round " << round;
    }
    EXPECT_EQ(StoredFrame(settings, "Sifton\\BltinEditorForm"), kept);
}

TEST_F(PlacementTest, TitleBarsStayOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        std::optional<QRect> stored;
        QRect expected;
    };
    // Only the corner of the first case is compared. QRect::bottom() is the last row, hence the +
    // 1: on a screen 768 high the frame 300 high ends up with its top at 768 - 300 = 468. The one
    // that is too tall starts at the top and is cut to the screen's height.
    const Case cases[] = {
        // A window that never was placed, its client area at the corner of the screen.
        {"first start at 0,0", std::nullopt, QRect(0, 0, 0, 0)},
        {"title bar above the screen", QRect(200, -15, 500, 300), QRect(200, 0, 500, 300)},
        {"below the screen", QRect(300, screen.bottom() - 20, 500, 300), QRect(300, screen.bottom() + 1 - 300, 500, 300)},
        {"taller than the screen", QRect(10, 10, 500, 2000), QRect(10, 0, 500, screen.height())},
    };
    for (const Case& c : cases) {
        // The case without a stored placement has to be the first, since each form leaves its own
        // under the same key.
        if (c.stored)
            settings.Store("Sifton\\Probe", "WindowPlacement", REG_BINARY, PlacementBytes(*c.stored));
        TMinMaxForm form(nullptr, 0, "Sifton\\Probe");
        form.resize(400, 300);
        // Counts only for the first start; a stored placement takes over when the window is shown.
        form.move(0, 0);
        form.show();
        const QRect frame = SettledFrame(form);
        EXPECT_TRUE(screen.contains(frame)) << c.what;
        if (c.stored)
            EXPECT_EQ(frame, c.expected) << c.what;
        else
            EXPECT_EQ(frame.topLeft(), QPoint(0, 0)) << c.what;
    }
}

class WindowFlagsTest : public MainFormTest {
protected:
    void SetUp() override
    {
        // Comes before the base class's SetUp, so that nothing of the main window's fixture is set
        // up when the test is skipped.
        SKIP_WITHOUT_WINDOW_MANAGER();
        MainFormTest::SetUp();
    }
};

TEST_F(WindowFlagsTest, WindowsStayPutWhenTheirTitleBarButtonsChange)
{
    TMainFrm& main = Open();
    main.show();
    const QRect mainFrame = SettledFrame(main);
    ASSERT_FALSE(mainFrame.isEmpty());
    TfrmTextSwap swap(&main);
    swap.show();
    // Moves the frame, not the client area, so the corner can be compared with the settled frame
    // directly.
    MoveFrameTo(&swap, QPoint(200, 150));
    const QRect swapFrame = SettledFrame(swap);
    ASSERT_EQ(swapFrame.topLeft(), QPoint(200, 150));
    for (int round = 0; round < 3; ++round) {
        // A run takes the close boxes away and gives them back.
        main.EnableSearchControls(false, true);
        swap.SetSystemMenu(false);
        // While the buttons are gone only the corners are compared. Once they are back, the whole
        // frame must be as it was, and three rounds would show a drift that adds up.
        EXPECT_EQ(SettledFrame(main).topLeft(), mainFrame.topLeft()) << "round " << round;
        EXPECT_EQ(SettledFrame(swap).topLeft(), swapFrame.topLeft()) << "round " << round;
        main.EnableSearchControls(true, true);
        swap.SetSystemMenu(true);
        EXPECT_EQ(SettledFrame(main), mainFrame) << "round " << round;
        EXPECT_EQ(SettledFrame(swap), swapFrame) << "round " << round;
    }
    EXPECT_TRUE(swap.windowFlags() & Qt::WindowCloseButtonHint);
}

// The actions the window manager offers for a window (its title-bar buttons among them).
std::string AllowedActions(const QWidget& window)
{
    QProcess xprop;
    // The window manager keeps this list as a property on the window, and xprop prints it. If the
    // program cannot be run, the result is empty.
    xprop.start("xprop", {"-id", QString::number(window.winId()), "_NET_WM_ALLOWED_ACTIONS"});
    xprop.waitForFinished(5000);
    return xprop.readAllStandardOutput().toStdString();
}

TEST_F(WindowFlagsTest, TheCommitWindowLeavesTheMainWindowWhereItWasAndCannotBeMaximised)
{
    TMainFrm& main = Open();
    main.show();
    const QRect mainFrame = SettledFrame(main);
    for (int round = 0; round < 2; ++round) {
        TfrmCommit commit(&main, &main);
        commit.show();
        ASSERT_FALSE(SettledFrame(commit).isEmpty());
        EXPECT_EQ(SettledFrame(main), mainFrame) << "round " << round;
        const std::string actions = AllowedActions(commit);
        // Moving must be on offer. This also shows that the list was really read, as the two
        // checks below would pass on an empty one.
        EXPECT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
        // Matches both the horizontal and the vertical action, whose names contain this word.
        EXPECT_EQ(actions.find("MAXIMIZE"), std::string::npos) << actions;
        EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
        commit.hide();
        EXPECT_EQ(SettledFrame(main), mainFrame) << "round " << round;
    }
}

TEST_F(PlacementTest, ASecondaryWindowComesBackWithItsFrameWhereItWas)
{
    {
        TPositionForm form(nullptr, "CommitForm");
        form.resize(300, 120);
        form.show();
        // Only the wait matters here: the window gets its frame before it is moved, so that the
        // move is made with the frame's real size.
        SettledFrame(form);
        MoveFrameTo(&form, QPoint(150, 90));
        EXPECT_EQ(SettledFrame(form).topLeft(), QPoint(150, 90));
        form.hide();
    }
    // The frame's corner is what is stored. A client area's corner would put the window lower by
    // its title bar each time it opened.
    EXPECT_EQ(StoredCorner(settings, "Sifton\\CommitForm"), QPoint(150, 90));
    TPositionForm form(nullptr, "CommitForm");
    form.resize(300, 120);
    form.show();
    EXPECT_EQ(SettledFrame(form).topLeft(), QPoint(150, 90));
}

}  // namespace
