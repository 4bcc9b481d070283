// sifton: the search window. One instance per user unless the user wants another; the command
// line may preset the window and start a search at once.

#include <QApplication>

#include <string>
#include <vector>

#include "help/Htmlhlp.h"
#include "main/MainForm.h"
#include "main/SingleInstance.h"
#include "main/ToolIcons.h"
#include "ui/QtMessagePresenter.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtMessagePresenter();
    if (!ClaimSingleInstance("Sifton", false))
        return 0;
    QApplication::setApplicationName(QStringLiteral("Sifton"));
    // No display name: the window system would append it to every window's caption.
    QApplication::setWindowIcon(ProgramIcon());
    InitHelp();

    std::vector<std::string> arguments(argv + 1, argv + argc);
    {
        TMainFrm window(arguments);
        if (window.StartedOk()) {
            window.show();
            application.exec();
        }
    }
    CloseHelp();
    ReleaseSingleInstance();
    return 0;
}
