// Shows the editor selection dialog as the program's Options menu opens it, over the user's
// stored editor settings, and ends when it is closed.
#include <QApplication>

#include "editorchoice/EditorSel.h"
#include "ui/QtMessagePresenter.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtMessagePresenter();
    TfrmEditorSel dialog(nullptr);
    dialog.show();
    return application.exec();
}
