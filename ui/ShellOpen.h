#pragma once
// Opening a web address in the desktop's browser through the shell library, with the message
// the About boxes give when that fails.

class QWidget;

// Opens `address` with the shell's default action. When the shell reports failure it tells
// the user "Unable to start web browser" with the system's description of the error, and
// returns false.
bool OpenWebAddress(QWidget* owner, const char* address);
