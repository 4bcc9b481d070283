// The main window's Save and Print actions: the output list to a file or to a printer.

#include <QCheckBox>

#include "main/MainForm.h"
#include "output/OutputHeader.h"
#include "outlist/OutputListEntries.h"
#include "outlist/OutputListModel.h"
#include "outlist/OutputListView.h"
#include "outlist/OutputPrint.h"
#include "outlist/SaveFileFormat.h"

// Passes the output list to the save dialog or the printer through entries wrapped around the list
// model. Both read the options and search text from CurrentSeek(), so a run must have come first.
// Whether line numbers appear follows the check box as it is now.
void TMainFrm::FileSaveToFileExecute()
{
    TListModelEntries entries(*listModel);
    TfrmSaveFileFormat dialog(this, !chSuppressLineNos->isChecked(), LineList->Appearance(), LineList->palette(),
                              CurrentSeek()->options, CurrentSeek()->GetSearchString(), entries);
    dialog.exec();
}

void TMainFrm::FilePrintExecute()
{
    TListModelEntries entries(*listModel);
    // A null search string gives a title made with an empty text.
    const char* searchString = CurrentSeek()->GetSearchString();
    TPrintJob job;
    job.title = OutputTitle(searchString ? searchString : "", OutputDateTimeText().c_str());
    job.optionsLine = OptionsLine(CurrentSeek()->options);
    job.showLineNos = !chSuppressLineNos->isChecked();
    job.maxLineNo = run->maxLineNo;
    PrintOutputList(this, entries, LineList->PaintStyle(), job);
}
