#pragma once
// The editor selection dialog: none, the built-in editor, one of the external editors with an
// adaptor library, or another editor given by name and path. OK stores the choice and switches
// the editor libraries when the choice moves from one library to another.

#include <cstdint>
#include <string>

#include "ui/PositionForm.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmEditorSel : public TPositionForm {
    Q_OBJECT
public:
    explicit TfrmEditorSel(QWidget* owner);

    void chkEditorSelClick();
    void radgrpEditorsClick();
    void edEditorChange();
    void btnEdPathClick();
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();

    // The radio item that is checked, -1 for none; selecting runs radgrpEditorsClick.
    int ItemIndex() const;
    void SetItemIndex(int index);

    QFrame* Panel1;
    QCheckBox* chkEditorSel;
    QLabel* lblAltEditor;
    QLineEdit* edAltEditor;
    QGroupBox* radgrpEditors;
    QButtonGroup* editorButtons;
    QLabel* lblExePath;
    QLineEdit* edEditorPath;
    QToolButton* btnEdPath;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    std::uint8_t chosenKind = 0;
    std::uint8_t initialKind = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void EnablePathControls(bool enable);
    void EnableEditorChoice(bool enable);
    void SaveEditorSettings();
    void ShowAlternateName(bool show);
    void LookUpAppPath(const char* appName, const char* editorName, bool exeOnly);

    std::string workPath;
};
