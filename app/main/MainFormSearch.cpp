// The main window as the host of a search run: the request from its fields, the status bar,
// the dispatch points and the look of its controls around a run.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QThread>

#include <algorithm>

#include "main/MainForm.h"
#include "outlist/OutputListView.h"
#include "platform/MessagePresenter.h"

namespace {

QByteArray Bytes(const QComboBox* combo)
{
    return combo->currentText().toLocal8Bit();
}

}  // namespace

std::uint32_t TMainFrm::CheckedOptions() const
{
    std::uint32_t options = 0;
    const std::pair<const QCheckBox*, std::uint32_t> boxes[] = {
        {chIgnoreCase, IgnoreCase}, {chWholeWord, WholeWord}, {chNoTextCheck, AsciiOnly},
        {chFilenameOnly, FilenameOnly}, {chRegExpr, RegExpr}, {chSubDirs, SubDirs},
        {chSuppressLineNos, SuppressLineNos},
    };
    for (const auto& [box, bit] : boxes)
        if (box->isChecked())
            options |= bit;
    return options;
}

void TMainFrm::SetCheckedOptions(std::uint32_t options)
{
    chIgnoreCase->setChecked(options & IgnoreCase);
    chFilenameOnly->setChecked(options & FilenameOnly);
    chNoTextCheck->setChecked(options & AsciiOnly);
    chSubDirs->setChecked(options & SubDirs);
    chWholeWord->setChecked(options & WholeWord);
    chRegExpr->setChecked(options & RegExpr);
    chSuppressLineNos->setChecked(options & SuppressLineNos);
}

void TMainFrm::OnBtnStartSearchClick()
{
    RunSearch(ActionSearch, *textSeek, 0, false);
}

void TMainFrm::RunSearch(QObject* control, TGrepTextSeek& seek, std::uint32_t extraOptions, bool uniqueNames)
{
    if (run->Running()) {
        run->RequestStop();
        ShowPendingStatus();
        if (auto* action = qobject_cast<QAction*>(control))
            action->setEnabled(true);
        return;
    }
    TSearchRequest request;
    request.searchText = Bytes(cboSearchString).toStdString();
    request.fileSpecs = Bytes(cboFileSpec).toStdString();
    request.startDirs = Bytes(cboStartDirs).toStdString();
    request.options = CheckedOptions();
    LineList->BeginRun(chSuppressLineNos->isChecked());
    // A replacement run examines every file's format: a rewrite keeps the file's own line ends.
    // It searches on this thread, one file after the other: its questions and rewrites come in
    // the order of the files. A search runs on a worker per processor, off this thread, so that
    // Stop is taken at once whatever the library is doing.
    const bool replacing = &seek != textSeek.get();
    request.examineFormats = replacing;
    request.workers = replacing ? 0 : std::max(1, QThread::idealThreadCount());
    run->RunSearch(request, seek, extraOptions, uniqueNames);
    ShowPendingStatus();
    if (closeAfterRun)
        close();
}

void TMainFrm::SetStatusText(const char* text)
{
    // Texts are kept until the next dispatch point: nobody sees the ones in between.
    pendingStatus = text ? text : "";
    statusPending = true;
}

void TMainFrm::ShowPendingStatus()
{
    if (!statusPending)
        return;
    statusPending = false;
    TMinMaxForm::SetStatusText(pendingStatus.c_str(), 0);
}

void TMainFrm::DispatchPending(DispatchPoint point)
{
    // Once the list is emptied only its repaint is due; later points also take the user's input,
    // at most every few milliseconds (a run passes thousands of points a second), which still
    // ends a stopped run within one file.
    if (point == DispatchPoint::ListCleared) {
        ShowPendingStatus();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    if (!pump.Due())
        return;
    ShowPendingStatus();
    pump.Pump();
}

void TMainFrm::FocusSearchString()
{
    cboSearchString->setFocus();
}

void TMainFrm::FocusFileSpec()
{
    cboFileSpec->setEnabled(true);
    cboFileSpec->setFocus();
}

void TMainFrm::ShowNoFileSpec(const char* message)
{
    MessageRequest request{message, "Sifton", MB_OK | MB_ICONQUESTION | MB_HELP, this, [this] { OnFileSpecHelp(); }};
    PresentRequest(request);
}

void TMainFrm::RunEnded(int maxLineNo)
{
    HideReplaceWindow();
    LineList->EndRun(maxLineNo, chSuppressLineNos->isChecked());
}

void TMainFrm::DiscardPendingMessages(QWidget* widget)
{
    QCoreApplication::removePostedEvents(widget, QEvent::KeyPress);
    QCoreApplication::removePostedEvents(widget, QEvent::KeyRelease);
}
