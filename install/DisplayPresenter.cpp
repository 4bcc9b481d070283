/*
 * Sends messages to a Qt box for the lifetime of one object when the process was started from the
 * desktop; otherwise the constructor installs nothing.
 */
#include "DisplayPresenter.h"

#include <QApplication>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "ui/QtMessagePresenter.h"

namespace {

bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

bool HasControllingTerminal()
{
    const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return false;
    close(terminal);
    return true;
}

}  // namespace

bool StartedFromDesktop()
{
    return (Named("DISPLAY") || Named("WAYLAND_DISPLAY")) && !HasControllingTerminal();
}

DisplayPresenter::DisplayPresenter()
{
    if (!StartedFromDesktop())
        return;
    SetMessagePresenter([this](const MessageRequest& request) {
        // QApplication keeps a reference to argc and uses argv later, so both are static and
        // outlive this call.
        static int argc = 1;
        static char name[] = "SFInstal";
        static char* argv[] = {name, nullptr};
        if (!application && !QApplication::instance())
            application = std::make_unique<QApplication>(argc, argv);
        return ShowQtMessageBox(request);
    });
}

DisplayPresenter::~DisplayPresenter()
{
    // The installed handler uses this object's application, so it is withdrawn before the
    // application is destroyed.
    SetMessagePresenter(nullptr);
    application.reset();
}
