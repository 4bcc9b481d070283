// Shows the search-and-replace window over the main window, to try it by hand and for
// screenshots. The arguments are the program's (-S text -P folder -F specs), then one of
//   --idle     the window as the replace action opens it (the default)
//   --confirm  a run with confirmation started: the window waits on its first question
//   --commit   a run with rollback allowed done: the commit window asks
// and the replacement text after --swap.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "main/MainForm.h"
#include "replace/TextSwapForm.h"
#include "ui/QtMessagePresenter.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtMessagePresenter();
    std::vector<std::string> arguments;
    std::string mode = "--idle";
    std::string swap = "dog";
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--idle" || argument == "--confirm" || argument == "--commit")
            mode = argument;
        else if (argument == "--swap" && i + 1 < argc)
            swap = argv[++i];
        else
            arguments.push_back(argument);
    }
    TMainFrm window(arguments);
    window.show();
    QTimer::singleShot(300, &window, [&] {
        window.OnBtnSwapTextClick();
        if (mode == "--idle")
            return;
        frmTextSwap->cboSwapString->setEditText(QString::fromStdString(swap));
        frmTextSwap->chkConfirm->setChecked(mode == "--confirm");
        frmTextSwap->chkRollback->setChecked(mode == "--commit");
        frmTextSwap->btnStartSwap->click();
    });
    return application.exec();
}
