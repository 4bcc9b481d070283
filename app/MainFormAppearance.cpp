// The main window's side of the output list's appearance: reading it at start-up and the
// window that configures it.

#include "ListAppearance.h"
#include "MainForm.h"
#include "OutListForm.h"
#include "OutputListView.h"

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
