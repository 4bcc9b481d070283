#pragma once
// A Qt window as the kept placement sees it: the normal rectangle is the window's frame as the
// window manager draws it (title bar and borders included) when it is neither minimised nor
// maximised, and the minimised and maximised state is the show command of the record.

#include <QMargins>
#include <QRect>

#include "settings/WindowPlacement.h"

class QWidget;

class QtPlacementWindow : public PlacementWindow {
public:
    explicit QtPlacementWindow(QWidget* widget) : widget(widget) {}

    void ReadPlacement(tagWINDOWPLACEMENT& record) const override;
    // A normal rectangle that lies at least partly on a screen (and is not empty) is moved and,
    // if need be, shrunk to lie wholly on that screen, and the window's frame is put there;
    // any other leaves the geometry as it is. Then the state the show command asks for
    // (SW_HIDE leaves the state alone).
    void ApplyPlacement(const tagWINDOWPLACEMENT& record) override;
    bool HasParent() const override;

    // Puts the window's frame at `frame`, moved and shrunk onto the screen it overlaps most.
    void PlaceFrame(const QRect& frame);
    // The window's frame rectangle now (its size guessed while it is not framed).
    QRect Frame() const;

private:
    // The frame of the window in its normal state, as last seen.
    QMargins NormalFrame() const;

    QWidget* widget;
    mutable QMargins normalFrame;
};
