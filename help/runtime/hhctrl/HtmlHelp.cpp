// The entry points of the help viewer library.

#include <QApplication>
#include <QPointer>
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <cerrno>

#include "HelpAddress.h"
#include "HelpWindow.h"
#include "HtmlHelpApi.h"

namespace {

// The one help window of the process; it belongs to the library and outlives the requests.
QPointer<HelpWindow> helpWindow;

HelpWindow::Pane PaneOf(unsigned int command)
{
    switch (command) {
    case HH_DISPLAY_TOC: return HelpWindow::Pane::Contents;
    case HH_DISPLAY_INDEX: return HelpWindow::Pane::Index;
    case HH_DISPLAY_SEARCH: return HelpWindow::Pane::Search;
    default: return HelpWindow::Pane::Keep;
    }
}

void CloseHelpWindow()
{
    if (!helpWindow)
        return;
    helpWindow->close();
    delete helpWindow.data();
}

void* ShowHelp(const QString& address, unsigned int command)
{
    if (command != HH_DISPLAY_TOPIC && command != HH_DISPLAY_TOC && command != HH_DISPLAY_INDEX &&
        command != HH_DISPLAY_SEARCH) {
        errno = EINVAL;
        return nullptr;
    }
    // The window needs the host's widget application, on its thread.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread()) {
        errno = ENODEV;
        return nullptr;
    }
    HelpAddress parsed;
    if (!ParseHelpAddress(address.toStdString(), parsed)) {
        errno = EINVAL;
        return nullptr;
    }
    QFileInfo file(QString::fromStdString(parsed.file));
    if (!file.exists()) {
        errno = ENOENT;
        return nullptr;
    }
    if (!file.isReadable()) {
        errno = EACCES;
        return nullptr;
    }
    if (!helpWindow) {
        helpWindow = new HelpWindow;
        // The window is the library's; a host that ends without closing it leaves it to the
        // end of the process rather than to a widget tree that no longer exists.
        helpWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    helpWindow->ShowRequest(parsed, PaneOf(command));
    if (helpWindow->isMinimized())
        helpWindow->showNormal();
    else
        helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
    return static_cast<void*>(helpWindow.data());
}

}  // namespace

void* HtmlHelpA(void* /*caller*/, const char* file, unsigned int command, std::uintptr_t /*data*/)
{
    if (command == HH_CLOSE_ALL) {
        CloseHelpWindow();
        return nullptr;
    }
    if (!file) {
        errno = EINVAL;
        return nullptr;
    }
    return ShowHelp(QString::fromUtf8(file), command);
}

void* HtmlHelpW(void* caller, const char16_t* file, unsigned int command, std::uintptr_t data)
{
    if (command == HH_CLOSE_ALL || !file)
        return HtmlHelpA(caller, nullptr, command, data);
    return ShowHelp(QString::fromUtf16(file), command);
}
