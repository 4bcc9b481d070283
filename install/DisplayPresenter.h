#pragma once
// The checker's message box. Started from the desktop (a display named by $DISPLAY or
// $WAYLAND_DISPLAY, and no controlling terminal), its messages are shown in the program's Qt
// message box, the application object made at the first message; started from a terminal (an
// installation step, a shell) they go to standard error.

#include <memory>

class QApplication;

// True when a display is named and the process has no controlling terminal.
bool StartedFromDesktop();

// While it lives, messages go to the Qt box when the checker was started from the desktop. The
// application object it makes is destroyed with it, before the program ends.
class DisplayPresenter {
public:
    DisplayPresenter();
    ~DisplayPresenter();
    DisplayPresenter(const DisplayPresenter&) = delete;
    DisplayPresenter& operator=(const DisplayPresenter&) = delete;

private:
    std::unique_ptr<QApplication> application;
};
