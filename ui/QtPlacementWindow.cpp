#include "ui/QtPlacementWindow.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

bool RectOnSomeScreen(const QRect& rect)
{
    if (rect.isEmpty())
        return false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect))
            return true;
    return false;
}

void QtPlacementWindow::ReadPlacement(tagWINDOWPLACEMENT& record) const
{
    const QRect normal = widget->isWindow() ? widget->normalGeometry() : widget->geometry();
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
    record.rcNormalPosition = {normal.left(), normal.top(), normal.left() + normal.width(),
                               normal.top() + normal.height()};
}

void QtPlacementWindow::ApplyPlacement(const tagWINDOWPLACEMENT& record)
{
    const PlacementRect& r = record.rcNormalPosition;
    const QRect normal(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (RectOnSomeScreen(normal))
        widget->setGeometry(normal);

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

bool QtPlacementWindow::HasParent() const
{
    return widget->parentWidget() != nullptr;
}
