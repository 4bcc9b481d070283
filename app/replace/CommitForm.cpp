/*
 * Asks whether the changes of a replacement run are to be kept or undone, and carries out the
 * answer. Showing the window locks the search controls and hiding it frees them again. In between,
 * btnClick has the backups settled, reports the outcome in the output list and hides the window as
 * its last step. Escape and closing are refused, so the question is not dropped with the backups
 * still unsettled.
 */
#include "replace/CommitForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "help/Htmlhlp.h"
#include "main/MainForm.h"
#include "output/OutputEntry.h"
#include "outlist/OutputListModel.h"
#include "outlist/OutputListView.h"
#include "replace/TextSwapForm.h"
#include "ui/FormButton.h"
#include "ui/CaptionFit.h"

TfrmCommit::TfrmCommit(QWidget* owner, TMainFrm* main) : TPositionForm(owner, "CommitForm"), mainForm(main)
{
    setObjectName(QStringLiteral("CommitForm"));
    // No border icons at all: the question is answered with one of the buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The main window stays usable, so the list can be looked through before answering; showEvent
    // has to lock the search itself.
    setModal(false);
    setWindowTitle(QStringLiteral("Commit/undo your changes"));

    QWidget* body = Body();
    Label1 = new QLabel(QStringLiteral("Do you wish to commit (i.e accept) the changes Sifton has made, or roll them "
                                       "back (i.e undo them)?"),
                        body);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    btnCommit = NewFormButton(body, "btnCommit", "&Commit", "Commit these changes|Commit (accept) the changes just made by Sifton");
    btnCommit->setDefault(true);
    btnUndo = NewFormButton(body, "btnUndo", "&Undo", "Undo these changes|Undo (roll back) the changes just made by Sifton");
    btnHelp = NewFormButton(body, "btnHelp", "&Help", "");
    // Both buttons share one handler, which tells them apart by the pointer passed.
    connect(btnCommit, &QPushButton::clicked, this, [this] { btnClick(btnCommit); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { btnClick(btnUndo); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {btnCommit, btnUndo, btnHelp})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    setFixedWidth(qMax(335, sizeHint().width()));
    setFixedHeight(sizeHint().height());
    FitCaption(this);
}

void TfrmCommit::showEvent(QShowEvent* event)
{
    // Nothing can start or end while the question is open.
    if (event->spontaneous())
        return TPositionForm::showEvent(event);
    mainForm->EnableSearchControls(false, true);
    mainForm->ActionSearch->setEnabled(false);
    TPositionForm::showEvent(event);
}

void TfrmCommit::hideEvent(QHideEvent* event)
{
    // Freeing the controls when the window is merely minimised would let a search start with the
    // question still open.
    if (event->spontaneous())
        return TPositionForm::hideEvent(event);
    mainForm->EnableSearchControls(true, true);
    mainForm->ActionSearch->setEnabled(true);
    TPositionForm::hideEvent(event);
}

void TfrmCommit::btnClick(QObject* sender)
{
    const bool commit = sender == btnCommit;
    // The byte array is kept in a variable because SettleBackups gets a pointer into it.
    const QByteArray startDirs = mainForm->cboStartDirs->currentText().toLocal8Bit();
    SettleResult settled;
    if (frmTextSwap && frmTextSwap->textSwap)
        settled = frmTextSwap->textSwap->SettleBackups(startDirs.constData(), commit, mainForm->chSubDirs->isChecked());

    TOutputListModel& list = *mainForm->listModel;
    if (!commit) {
        // Nothing listed is true any more: printing and saving stay off.
        list.ClearEntries();
        mainForm->run->DiscardResult();
    }
    // An entry starts with the character for its kind; with nothing after it, this one is a blank
    // line before the report.
    list.AddEntry(std::string(1, ekNotice), nullptr);
    QApplication::beep();
    std::string count(1, ekNotice);
    // Three files give "3 backup(s) deleted" after Commit and "3 file(s) restored" after Undo.
    // With none settled the count is still listed, but the closing CHANGES line is left out.
    count += std::to_string(settled.settled) + (commit ? " backup(s) deleted" : " file(s) restored");
    list.AddEntry(count, nullptr);
    if (settled.settled > 0) {
        std::string notice(1, ekNotice);
        notice += std::string("***** CHANGES ") + (commit ? "COMMITTED" : "ROLLED BACK") + "! *****";
        list.AddEntry(notice, nullptr);
    }
    list.PublishEntries();
    // At least two entries were added above, so the last row exists even after the list was
    // cleared.
    mainForm->LineList->setCurrentIndex(list.index(list.EntryCount() - 1));
    mainForm->LineList->ScrollToEnd();
    // Comes last because hideEvent enables searching again, which must wait until the files are
    // settled and the list is complete.
    hide();
}

void TfrmCommit::btnHelpClick()
{
    ShowHelpTopic(this, "Commit changes window", "Commit_window.htm");
}

void TfrmCommit::keyPressEvent(QKeyEvent* event)
{
    // F1 is the one key of the window; Escape does nothing.
    if (event->key() == Qt::Key_F1 && !event->modifiers()) {
        btnHelpClick();
        return;
    }
    // A Qt dialog takes Escape as a rejection and would hide itself without an answer.
    if (event->key() == Qt::Key_Escape)
        return;
    TPositionForm::keyPressEvent(event);
}

void TfrmCommit::closeEvent(QCloseEvent* event)
{
    // Refuses a close request from the window system, such as Alt+F4, for the same reason as
    // Escape; hide() in btnClick does not pass through here.
    event->ignore();
}
