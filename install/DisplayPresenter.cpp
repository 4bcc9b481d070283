#include "DisplayPresenter.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "ui/QtMessagePresenter.h"

namespace {

bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

void MakeApplication()
{
    static int argc = 1;
    static char name[] = "SFInstal";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application;
    if (!QApplication::instance())
        application = std::make_unique<QApplication>(argc, argv);
}

}  // namespace

bool HasDisplay()
{
    return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

void InstallDisplayPresenter()
{
    if (!HasDisplay())
        return;
    SetMessagePresenter([](const MessageRequest& request) {
        MakeApplication();
        return ShowQtMessageBox(request);
    });
}
