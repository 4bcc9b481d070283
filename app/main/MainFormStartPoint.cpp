// The main window's Browse and Append buttons: picking a directory or files for the start list.

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <memory>

#include "common/ErrorReport.h"
#include "startpoint/FormStartPoint.h"
#include "main/MainForm.h"

namespace {

// The longest start list that Append makes.
constexpr long kMaxStartList = 7931;

}  // namespace

// Opens the start-point dialog at the first path of the start list, then replaces the list with
// the selection when btnNewDir sent the click and appends to it otherwise. Both routes finish with
// OnComboExit, and cancelling leaves the list as it was.
void TMainFrm::btnDirClick(QObject* sender)
{
    const QString startList = cboStartDirs->currentText();
    // Only the part before the first semicolon counts: "/a;/b" opens the dialog at "/a".
    QString first = startList.section(';', 0, 0).trimmed();
    if (first.isEmpty())
        first = QStringLiteral("/");
    QStringList specs;
    for (int i = 0; i < cboFileSpec->count(); ++i)
        specs << cboFileSpec->itemText(i);
    auto dialog = std::make_unique<TFormStartPoint>(this, specs, first);
    for (;;) {
        if (dialog->exec() != QDialog::Accepted)
            return;
        const std::string& selection = dialog->GetSelection();
        if (sender == btnNewDir) {
            cboStartDirs->setEditText(QString::fromLocal8Bit(selection));
            OnComboExit(cboStartDirs);
            return;
        }
        const std::string list = cboStartDirs->currentText().toLocal8Bit().toStdString();
        // Counted in local 8-bit bytes before duplicates are looked for, with 2 to spare: a list
        // of 7900 and a selection of 30 make 7932, one over the limit.
        const long length = long(list.size() + selection.size() + 2);
        if (length > kMaxStartList) {
            ReportError("The selected directory/file(s), along with the existing path(s), are too long (%d bytes). Max "
                        "allowed is %d",
                        int(length), int(kMaxStartList));
            // The list is still unchanged here, so the user can select less or cancel.
            continue;
        }
        int duplicates = 0;
        std::string appended = AppendStartPaths(list, selection, duplicates);
        if (duplicates > 0)
            QApplication::beep();
        cboStartDirs->setEditText(QString::fromLocal8Bit(appended));
        OnComboExit(cboStartDirs);
        return;
    }
}
