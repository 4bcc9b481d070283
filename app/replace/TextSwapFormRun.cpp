// The search-and-replace window around a replacement run: starting and stopping it, the
// questions it asks and their answers, and the window's keys.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "replace/CommitForm.h"
#include "main/MainForm.h"
#include "replace/SwapLineView.h"
#include "outlist/EntryPainter.h"
#include "replace/TextSwapForm.h"

namespace {

// Whether a control is enabled itself, whatever the group around it is.
bool OwnEnabled(const QWidget* control)
{
    return !control->testAttribute(Qt::WA_ForceDisabled);
}

// How often the wait for an answer looks whether the run is being stopped or the window went.
constexpr int kAnswerPollMs = 150;

}  // namespace

int TWindowTextSwap::ConfirmSwap(const TSeekReport& report, MatchRange inLine, MatchRange inNew)
{
    return form.ConfirmSwap(report, inLine, inNew);
}

void TfrmTextSwap::btnStartSwapClick()
{
    std::uint32_t options = 0;
    if (!mainForm->run->Running()) {
        SetSystemMenu(false);
        // Started with Enter from the replacement box: its text goes into the history too.
        if (cboSwapString->isAncestorOf(QApplication::focusWidget()) || cboSwapString->hasFocus())
            OnComboExit();
        options = CheckedSwapOptions();
        SaveSettings(options);
        EnableConfirmArea(chkConfirm->isChecked(), false);
        EnableSwapInputs(false);
        lblLocation->clear();
        options |= ListSwaps;

        const QByteArray text = cboSwapString->currentText().toLocal8Bit();
        if (textSwap) {
            textSwap->totalSwaps = 0;
            textSwap->options = options;
            textSwap->SetSwapText(text.constData());
        } else {
            textSwap = std::make_unique<TWindowTextSwap>(*this, *mainForm->run, text.constData(), options);
        }
        // A replacement run always reads whole files.
        mainForm->chFilenameOnly->setChecked(false);
        const QByteArray searchText = mainForm->cboSearchString->currentText().toLocal8Bit();
        if (!textSwap->CheckGroupReferences(searchText.constData(), mainForm->CheckedOptions())) {
            // The replacement refers to a group the search text does not have: nothing starts.
            RestoreIdle();
            SetSystemMenu(true);
            return;
        }
        const QByteArray startDirs = mainForm->cboStartDirs->currentText().toLocal8Bit();
        if (!textSwap->BeginReplacement(startDirs.constData(), mainForm->chSubDirs->isChecked())) {
            // An earlier run here was not finished: its changes are committed or undone first.
            RestoreIdle();
            ShowCommitWindow();
            SetSystemMenu(true);
            return;
        }
        EnableStartButton(true);
        btnCancel->setEnabled(false);
        runStartedHere = true;
    }
    // While a run goes on this call asks it to stop.
    mainForm->RunSearch(btnStartSwap, *textSwap, options, true);
    if (options)
        runStartedHere = false;

    btnCancel->setEnabled(true);
    EnableConfirmArea(false, true);
    if ((options & AllowRollback) && textSwap->totalSwaps > 0) {
        ShowCommitWindow();
        SetSystemMenu(true);
        return;
    }
    if (!mainForm->ActionSearch->isEnabled())
        mainForm->ActionSearch->setEnabled(true);
    SetSystemMenu(true);
}

// A run that did not start leaves the window as it was before the start button was clicked.
void TfrmTextSwap::RestoreIdle()
{
    runStartedHere = false;
    EnableSwapInputs(true);
    EnableConfirmArea(false, true);
    btnCancel->setEnabled(true);
}

void TfrmTextSwap::ShowCommitWindow()
{
    if (!frmCommit)
        frmCommit = new TfrmCommit(this, mainForm);
    frmCommit->show();
}

void TfrmTextSwap::btnConfirmClick(QObject* sender)
{
    if (sender == btnReplace) {
        swapAnswer = SwapReplace;
    } else if (sender == btnSkip) {
        swapAnswer = SwapSkip;
    } else if (sender == btnContinue) {
        swapAnswer = SwapContinue;
        // The rest of the run goes on without questions, the main window taking input again.
        EnableConfirmArea(false, true);
        EnableStartButton(true);
    } else {
        swapAnswer = SwapAbort;
    }
    if (answerLoop)
        answerLoop->quit();
}

int TfrmTextSwap::ConfirmSwap(const TSeekReport& report, MatchRange inLine, MatchRange inNew)
{
    EnableStartButton(false);
    ShowSwapLine(report.line, inLine, edSrcLine);
    ShowSwapLine(report.newLine, inNew, edSwapLine);
    EnableAnswerButtons(true, report.lineNo);

    swapAnswer = 0;
    QEventLoop loop;
    QTimer poll;
    // A stop of the run (the main window closing) or the window going away ends the question.
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (!isVisible() || (textSwap && textSwap->stopRequested))
            loop.quit();
    });
    poll.start(kAnswerPollMs);
    answerLoop = &loop;
    while (swapAnswer == 0 && isVisible() && !(textSwap && textSwap->stopRequested))
        loop.exec();
    answerLoop = nullptr;

    int answer = swapAnswer;
    EnableAnswerButtons(false, 0);
    EnableStartButton(true);
    if (answer != SwapReplace && answer != SwapSkip && answer != SwapContinue) {
        // Abort ends the run as a stop does, after the current file has been abandoned.
        answer = swapAnswer = SwapAbort;
        mainForm->run->fileFinder.aborted = true;
    }
    return answer;
}

bool TfrmTextSwap::QuestionOpen() const
{
    return btnReplace->isEnabled();
}

void TfrmTextSwap::EnableConfirmArea(bool enable, bool alsoButtons)
{
    edSrcLine->clear();
    edSwapLine->clear();
    if (OwnEnabled(lblLocnPrompt) == enable)
        return;
    for (QWidget* control : ConfirmAreaParts())
        control->setEnabled(enable);
    // While questions are asked the main window takes no input.
    mainForm->EnableMainInput(!enable);
    if (alsoButtons)
        EnableAnswerButtons(enable, 0);
    if (textSwap && mainForm->run->Running())
        textSwap->ShowProgress(0);
}

void TfrmTextSwap::EnableAnswerButtons(bool enable, int lineNo)
{
    if (OwnEnabled(btnReplace) == enable)
        return;
    for (QPushButton* button : {btnReplace, btnSkip, btnContinue, btnAbort})
        button->setEnabled(enable);
    if (!enable)
        return;
    if (textSwap) {
        const char* file = textSwap->fileName ? textSwap->fileName : "";
        if (lineNo != 0) {
            std::string location(file);
            location += ",  Line no " + std::to_string(lineNo);
            lblLocation->setText(QString::fromLocal8Bit(location.c_str()));
        } else {
            lblLocation->setText(QString::fromLocal8Bit(file));
        }
    }
    btnReplace->setFocus();
}

void TfrmTextSwap::EnableStartButton(bool enable)
{
    btnStartSwap->setEnabled(enable);
    if (enable)
        btnStartSwap->setFocus();
}

void TfrmTextSwap::EnableSwapInputs(bool enable)
{
    if (OwnEnabled(cboSwapString) == enable)
        return;
    for (QWidget* control :
         std::initializer_list<QWidget*>{cboSwapString, chkConfirm, chkNewlines, chkRollback, chkGroups, btnCancel})
        control->setEnabled(enable);
}

void TfrmTextSwap::ShowSwapLine(std::string_view line, MatchRange selected, QLineEdit* edit)
{
    const TSwapLineView view = SwapLineView(line, selected);
    // The characters as the output list shows them, a line break that a replacement put in
    // as the list's mark for it (one character, so that the selection stays where it is).
    const std::string_view text(view.text);
    const auto start = static_cast<std::size_t>(view.selStart);
    const auto length = static_cast<std::size_t>(view.selLength);
    const QString before = DecodeEntryBytes(text.substr(0, start));
    const QString inside = DecodeEntryBytes(text.substr(start, length));
    QString shown = before + inside + DecodeEntryBytes(text.substr(start + length));
    shown.replace(QChar('\n'), kLineBreakMark);
    edit->setText(shown);
    edit->setSelection(static_cast<int>(before.size()), static_cast<int>(inside.size()));
    focusButton = btnReplace;
}

void TfrmTextSwap::CycleFocusButton(bool backwards)
{
    QPushButton* const order[] = {btnReplace, btnSkip, btnContinue, btnAbort};
    int at = 0;
    while (at < 4 && order[at] != focusButton)
        ++at;
    at = backwards ? (at + 3) % 4 : (at + 1) % 4;
    focusButton = order[at];
    focusButton->setFocus(Qt::TabFocusReason);
}

bool TfrmTextSwap::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool question = QuestionOpen();
    const bool alt = modifiers & Qt::AltModifier;
    if (question && (key == Qt::Key_Tab || key == Qt::Key_Backtab) && !alt) {
        CycleFocusButton(key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
        return true;
    }
    if (question && (key == Qt::Key_Return || key == Qt::Key_Enter) && !alt) {
        focusButton->click();
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (question)
            btnConfirmClick(btnAbort);
        else
            btnCancel->click();
        return true;
    }
    if (key == Qt::Key_F1 && !modifiers) {
        btnHelpClick();
        return true;
    }
    if (question && alt && key != Qt::Key_Alt) {
        switch (key) {
        case Qt::Key_A: btnConfirmClick(btnAbort); break;
        case Qt::Key_K: btnConfirmClick(btnSkip); break;
        case Qt::Key_O: btnConfirmClick(btnContinue); break;
        case Qt::Key_R: btnConfirmClick(btnReplace); break;
        default: QApplication::beep(); break;
        }
        return true;
    }
    return false;
}
