#include "ui/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QEvent>

#include <algorithm>

namespace {

// The frame the window manager drew last on a window of this program: a good guess for a
// window that is not framed yet.
QMargins lastFrame;

QMargins FreshFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible())
        return {};
    return handle->frameMargins();
}

// Keeps [low, low + length) inside [areaLow, areaHigh): moved in, the far side first.
int FitSpan(int low, int length, int areaLow, int areaHigh)
{
    return std::max(areaLow, std::min(low, areaHigh - length));
}

}  // namespace

bool IsFramed(const QWidget* window)
{
    const QMargins fresh = FreshFrame(window);
    if (fresh.isNull())
        return false;
    lastFrame = fresh;
    return true;
}

QMargins KnownFrameMargins(const QWidget* window)
{
    return IsFramed(window) ? FreshFrame(window) : lastFrame;
}


namespace {

// Puts the client area where a frame of the known size has its corner at `corner`.
void PlaceClient(QWidget* window, QPoint corner, std::optional<QSize> frameSize)
{
    const QMargins frame = KnownFrameMargins(window);
    const QSize client = frameSize ? frameSize->shrunkBy(frame).expandedTo(QSize(1, 1)) : window->size();
    const QRect wanted(corner + QPoint(frame.left(), frame.top()), client);
    if (window->geometry() != wanted)
        window->setGeometry(wanted);
}

// Waits for the window manager to frame a window placed before its frame was known, then puts
// the frame exactly where it was asked for (and gives it the asked size).
class FrameSettler : public QObject {
public:
    FrameSettler(QWidget* window, QPoint corner, std::optional<QSize> frameSize)
        : QObject(window), window(window), corner(corner), frameSize(frameSize)
    {
        window->installEventFilter(this);
    }

    QPoint Corner() const { return corner; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowActivate:
        case QEvent::Expose:
        case QEvent::UpdateRequest:
            break;
        default:
            return false;
        }
        if (!IsFramed(window))
            return false;
        window->removeEventFilter(this);
        if (!(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            PlaceClient(window, corner, frameSize);
        deleteLater();
        return false;
    }

private:
    QWidget* window;
    QPoint corner;
    std::optional<QSize> frameSize;
};

}  // namespace

QPoint FramePosition(const QWidget* window)
{
    // Qt's own idea of the frame lags behind a new native window; a shown one is measured.
    if (IsFramed(window)) {
        const QMargins frame = FreshFrame(window);
        return window->geometry().topLeft() - QPoint(frame.left(), frame.top());
    }
    // A window still waiting for its frame is where it was asked to be.
    for (const QObject* child : window->children())
        if (const auto* settler = dynamic_cast<const FrameSettler*>(child))
            return settler->Corner();
    return window->pos();
}

void PlaceFrame(QWidget* window, QPoint corner, std::optional<QSize> frameSize)
{
    // A later placement replaces one still waiting for the frame.
    const QObjectList children = window->children();
    for (QObject* child : children)
        if (dynamic_cast<FrameSettler*>(child))
            delete child;
    PlaceClient(window, corner, frameSize);
    if (!IsFramed(window))
        new FrameSettler(window, corner, frameSize);
}

void MoveFrameTo(QWidget* window, QPoint corner)
{
    PlaceFrame(window, corner, std::nullopt);
}

bool RectOnSomeScreen(const QRect& rect)
{
    if (rect.isEmpty())
        return false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect))
            return true;
    return false;
}

QRect FitOnScreen(const QRect& frame)
{
    const QScreen* best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (!best)
        return frame;
    const QRect area = best->availableGeometry();
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    fitted.moveTo(FitSpan(fitted.left(), fitted.width(), area.left(), area.left() + area.width()),
                  FitSpan(fitted.top(), fitted.height(), area.top(), area.top() + area.height()));
    return fitted;
}

void ChangeWindowFlags(QWidget* window, Qt::WindowFlags flags)
{
    if (window->windowFlags() == flags)
        return;
    const bool shown = window->isVisible();
    const bool active = window->isActiveWindow();
    const QPoint corner = FramePosition(window);
    window->setWindowFlags(flags);
    if (!shown)
        return;
    if (!(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        MoveFrameTo(window, corner);
    window->show();
    if (active)
        window->activateWindow();
}
