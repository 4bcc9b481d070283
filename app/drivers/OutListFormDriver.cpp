// Shows the window that configures the output list, over the appearance stored in the settings
// (or, with "--sample", over a sample font and colours), and ends when it is closed.
#include <QApplication>

#include <cstring>

#include "outlist/ListAppearance.h"
#include "outlist/OutListForm.h"
#include "ui/QtMessagePresenter.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtMessagePresenter();
    TListAppearance appearance;
    LoadListAppearance(appearance);
    if (argc > 1 && std::strcmp(argv[1], "--sample") == 0) {
        appearance.font = QFont(QStringLiteral("DejaVu Serif"), 12, QFont::Bold);
        appearance.backgroundColour = 0xE0F0FF;  // a pale yellow
        appearance.normTextColour = 0x404040;
        appearance.searchExprColour = 0x008000;  // green
        appearance.locationLineColour = 0x800080;
    }
    TfrmOutList dialog(nullptr, appearance, application.font());
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
