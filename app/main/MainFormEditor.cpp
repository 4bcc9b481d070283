// The main window's side of the editors: a double click on a listed line opens its file there,
// and the editor is chosen in the editor selection dialog.

#include <QApplication>
#include <QClipboard>

#include "editorchoice/EditorOpening.h"
#include "editorchoice/EditorSel.h"
#include "editorchoice/EditorSettings.h"
#include "main/MainForm.h"
#include "output/OutputEntry.h"
#include "outlist/OutputListModel.h"
#include "outlist/OutputListView.h"

void TMainFrm::OnLineListDblClick(int row)
{
    TOutputListModel* list = listModel;
    if (!CurrentSeek() || list->EntryFileName(row).empty())
        return;
    const char kind = list->EntryKind(row);
    if (kind != ekMatch && kind != ekReplacement && kind != ekLocation)
        return;
    const char* searchString = CurrentSeek()->GetSearchString();
    const std::string keyText = searchString ? searchString : "";
    if (!list->FilenameOnlyList()) {
        if (kind == ekLocation)
            ++row;
        LineList->LocateFirstMatch(row);
    }
    const TSFListData* data = list->EntryData(row);
    const std::string* path = data ? list->FileName(data->fileIndex) : nullptr;
    if (!path)
        return;
    QApplication::clipboard()->setText(QString::fromLocal8Bit(keyText.c_str()));
    OpenInEditor(this, path->c_str(), keyText.c_str(), CurrentSeek()->options, data->lineNo, LineList->matchColumn,
                 LineList->matchLength, data->format);
}

void TMainFrm::mnuChooseEditorClick()
{
    TfrmEditorSel dialog(this);
    dialog.exec();
    editorKind = ReadEditorKind(false);
}
