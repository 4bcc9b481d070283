#pragma once
// Two-part hints "tool tip|status text": the part before the first '|' is the tool tip shown
// beside the control, the part after it is the longer text shown in the status bar of the
// window while the mouse is over the control. A hint without '|' serves as both.

#include <QString>

class QAction;
class QWidget;

// The part before the first '|', or the whole hint when it has none.
QString ShortHint(const QString& hint);
// The part after the first '|', or the whole hint when it has none.
QString LongHint(const QString& hint);

// Gives a control or an action (menu item, tool button) its tool tip and status text.
void SetHint(QWidget* widget, const QString& hint);
void SetHint(QAction* action, const QString& hint);
