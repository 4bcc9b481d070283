/*
 * Translates between a widget's geometry and window state and a placement record. Reading derives
 * the show command first, then the normal rectangle; applying places the frame before it sets the
 * state, so the rectangle is in place when the window is minimised or maximised. Rectangles of a
 * top-level window include the frame margins.
 */
#include "ui/QtPlacementWindow.h"

#include <QWidget>

#include "ui/WindowFrame.h"

namespace {

bool IsNormal(const QWidget* widget)
{
    return !(widget->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

}  // namespace

QMargins QtPlacementWindow::NormalFrame() const
{
    // Margins are refreshed only in the normal state, since a maximised window may have a thinner
    // frame; later calls reuse them while the window is minimised or maximised.
    if (IsNormal(widget) && IsFramed(widget))
        normalFrame = KnownFrameMargins(widget);
    return normalFrame.isNull() ? KnownFrameMargins(widget) : normalFrame;
}

void QtPlacementWindow::ReadPlacement(tagWINDOWPLACEMENT& record) const
{
    const Qt::WindowStates state = widget->windowState();
    record.flags = 0;
    if (state & Qt::WindowMinimized) {
        record.showCmd = SW_SHOWMINIMIZED;
        if (state & Qt::WindowMaximized)
            record.flags |= WPF_RESTORETOMAXIMIZED;
    } else if (state & Qt::WindowMaximized) {
        record.showCmd = SW_SHOWMAXIMIZED;
    } else {
        record.showCmd = SW_SHOWNORMAL;
    }
    record.ptMinPosition = {-1, -1};
    record.ptMaxPosition = {-1, -1};

    QRect frame;
    if (!widget->isWindow()) {
        // A child widget has no frame, and its geometry is relative to its parent.
        frame = widget->geometry();
    } else if (IsNormal(widget)) {
        frame = Frame();
    } else {
        frame = widget->normalGeometry().marginsAdded(NormalFrame());
    }
    // Right and bottom are exclusive, unlike QRect::right(): left 100 and width 800 give 900, and
    // ApplyPlacement gets 900 - 100 = 800 back.
    record.rcNormalPosition = {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

void QtPlacementWindow::ApplyPlacement(const tagWINDOWPLACEMENT& record)
{
    const PlacementRect& r = record.rcNormalPosition;
    const QRect stored(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (RectOnSomeScreen(stored))
        PlaceFrame(stored);

    // A full-screen bit survives here; only the minimised and maximised bits are cleared.
    Qt::WindowStates state = widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (record.showCmd == SW_HIDE)
        return;
    if (IsMinimizedShowCommand(record.showCmd)) {
        state |= Qt::WindowMinimized;
        if (record.flags & WPF_RESTORETOMAXIMIZED)
            state |= Qt::WindowMaximized;
    } else if (record.showCmd == SW_SHOWMAXIMIZED) {
        state |= Qt::WindowMaximized;
    }
    widget->setWindowState(state);
}

void QtPlacementWindow::PlaceFrame(const QRect& wanted)
{
    const QRect frame = FitOnScreen(wanted);
    ::PlaceFrame(widget, frame.topLeft(), frame.size());
}

QRect QtPlacementWindow::Frame() const
{
    return QRect(FramePosition(widget), widget->size().grownBy(NormalFrame()));
}

bool QtPlacementWindow::HasParent() const
{
    return widget->parentWidget() != nullptr;
}
