#pragma once
// A Qt window as the kept placement sees it: its normal geometry, and its minimised and
// maximised state as the show command of the placement record.

#include "settings/WindowPlacement.h"

class QRect;
class QWidget;

class QtPlacementWindow : public PlacementWindow {
public:
    explicit QtPlacementWindow(QWidget* widget) : widget(widget) {}

    // The normal rectangle is the window's geometry without its frame, as it is when neither
    // minimised nor maximised.
    void ReadPlacement(tagWINDOWPLACEMENT& record) const override;
    // Sets the normal geometry when it lies at least partly on a screen and is not empty,
    // else leaves the geometry as it is; then the state the show command asks for (SW_HIDE
    // leaves the state alone).
    void ApplyPlacement(const tagWINDOWPLACEMENT& record) override;
    bool HasParent() const override;

private:
    QWidget* widget;
};

// True when `rect` is not empty and overlaps the available area of one of the screens.
bool RectOnSomeScreen(const QRect& rect);
