#pragma once
// The checker's message box: on a desktop (a display named by $DISPLAY or $WAYLAND_DISPLAY)
// messages are shown in the program's Qt message box, the application object made at the
// first message; on a console without a display they go to standard error.

bool HasDisplay();

// Installs the Qt box as the message presenter when there is a display.
void InstallDisplayPresenter();
