#pragma once
// The frame a window manager draws around a top-level window, and placing a window by that
// frame. A kept position is the frame's top-left corner, as a user sees the window; Qt places
// a window by its client area in some calls and by its frame in others, and learns the frame's
// size only once the window manager has framed the window.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <Qt>

class QWidget;

// The frame of `window` as the window manager draws it now; while the window is not framed
// (hidden, not yet managed, or no window manager), the frame last seen on any window of the
// program, or none.
QMargins KnownFrameMargins(const QWidget* window);
// True when `window` is shown and framed, so that its frame is known and not guessed.
bool IsFramed(const QWidget* window);

// The top-left corner of the window's frame.
QPoint FramePosition(const QWidget* window);
// Puts the window's frame (not its client area) at `corner`, and gives the frame `frameSize`
// when one is given. A window not framed yet is placed by the frame it is likely to get and
// put right once the window manager has framed it.
void PlaceFrame(QWidget* window, QPoint corner, std::optional<QSize> frameSize);
void MoveFrameTo(QWidget* window, QPoint corner);

// `frame` moved (and, when larger, shrunk) so that it lies wholly inside the available area
// of the screen it overlaps most (the primary screen when it overlaps none).
QRect FitOnScreen(const QRect& frame);
// True when `rect` is not empty and overlaps the available area of one of the screens.
bool RectOnSomeScreen(const QRect& rect);

// Sets the window's flags (title-bar buttons) as QWidget::setWindowFlags does, which makes a
// new native window; a window that was shown comes back shown, active when it was, with its
// frame where it was.
void ChangeWindowFlags(QWidget* window, Qt::WindowFlags flags);
