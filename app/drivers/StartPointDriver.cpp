// Shows the directory and file selection window at the folder given as the first argument, with
// the file specs given after it, and prints the selection when it closes with OK.
#include <QApplication>

#include <cstdio>

#include "startpoint/FormStartPoint.h"
#include "ui/QtMessagePresenter.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtMessagePresenter();
    QStringList specs;
    for (int i = 2; i < argc; ++i)
        specs << QString::fromLocal8Bit(argv[i]);
    TFormStartPoint dialog(nullptr, specs, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (dialog.exec() != QDialog::Accepted)
        return 1;
    std::printf("%s\n", dialog.GetSelection().c_str());
    return 0;
}
