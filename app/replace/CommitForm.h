#pragma once
// The commit window: after a replacement run that kept backups, it asks whether to keep the
// changes (the backups are deleted) or to undo them (each backup is put back in place of its
// file). Until one of its buttons is pressed nothing in the main window can start or end.

#include "ui/PositionForm.h"

class QLabel;
class QPushButton;
class TMainFrm;

class TfrmCommit : public TPositionForm {
    Q_OBJECT
public:
    TfrmCommit(QWidget* owner, TMainFrm* mainForm);

    // Commits (the sender is btnCommit) or undoes the changes, tells so in the output list and hides.
    void btnClick(QObject* sender);
    void btnHelpClick();

    QLabel* Label1;
    QPushButton* btnCommit;
    QPushButton* btnUndo;
    QPushButton* btnHelp;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

private:
    TMainFrm* mainForm;
};
