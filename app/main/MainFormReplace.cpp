// The main window around search and replace: opening the replace window, and its state while
// a replacement run goes on.

#include <QAction>
#include <QMenuBar>
#include <QToolBar>

#include "main/MainForm.h"
#include "replace/TextSwapForm.h"

void TMainFrm::OnBtnSwapTextClick()
{
    if (!frmTextSwap)
        swapForm.reset(new TfrmTextSwap(this));
    ActionSearch->setEnabled(false);
    ActionReplace->setEnabled(false);
    frmTextSwap->show();
    frmTextSwap->raise();
    frmTextSwap->activateWindow();
}

void TMainFrm::SwapFormDeleter::operator()(TfrmTextSwap* form) const
{
    delete form;
}

void TMainFrm::EnableMainInput(bool enable)
{
    // The window itself stays enabled: disabling it would disable the windows it owns as well.
    for (QWidget* part : {centralWidget(), static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(ToolBar)})
        part->setEnabled(enable);
}

void TMainFrm::HideReplaceWindow()
{
    if (frmTextSwap && frmTextSwap->isVisible())
        frmTextSwap->hide();
}

bool TMainFrm::ShowSwapRunning(bool running)
{
    if (!frmTextSwap || !frmTextSwap->runStartedHere)
        return false;
    frmTextSwap->ShowRunning(running);
    return true;
}
