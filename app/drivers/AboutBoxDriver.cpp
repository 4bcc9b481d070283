// Shows the program's About box, with the version block of this driver (built like the
// program's), and ends when it is closed.
#include <QApplication>

#include "help/AboutBox.h"
#include "ui/QtMessagePresenter.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtMessagePresenter();
    TAboutBox box(nullptr);
    box.show();
    return application.exec();
}
