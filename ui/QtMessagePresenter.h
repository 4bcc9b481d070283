#pragma once
// The message box of the window programs: installs a presenter that shows every message of the
// engine in a real Qt message box, with the buttons, icon and default button of its style.

#include "platform/MessagePresenter.h"

class QWidget;

// Installs the Qt presenter and returns the one it replaced.
MessagePresenter InstallQtMessagePresenter();

// Shows `request` in a modal Qt message box and returns the button clicked (IDOK, IDYES, ...);
// closing the box with Escape gives the answer of Cancel or No where the box has one.
int ShowQtMessageBox(const MessageRequest& request);
