#pragma once
// Push buttons of the program's dialogs.

class QPushButton;
class QWidget;

// A push button with the given object name, caption and two-part hint (none when `hint` is
// null). It never becomes the default button by taking the focus: Enter belongs to the button
// the form names as its default, whichever button has the focus.
QPushButton* NewFormButton(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr);
