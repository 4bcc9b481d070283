// The main window's side of the output list's appearance: reading it at start-up and the
// window that configures it.

#include "outlist/ListAppearance.h"
#include "main/MainForm.h"
#include "outlist/OutListForm.h"
#include "outlist/OutputListView.h"

void TMainFrm::LoadOutListAppearance()
{
    TListAppearance appearance;
    LoadListAppearance(appearance);
    LineList->SetAppearance(appearance);
}

void TMainFrm::mnuConfigOutListExecute()
{
    TListAppearance appearance = LineList->Appearance();
    TfrmOutList dialog(this, appearance, font());
    if (dialog.exec() == QDialog::Accepted)
        LineList->SetAppearance(appearance);
}
