#pragma once
// The editor's modeless find/replace dialog. It keeps its options, position and the histories
// of both boxes under its settings key.

#include <QDialog>
#include <QString>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TfrmEdit;

class TfrmFindReplace : public QDialog {
    Q_OBJECT

public:
    TfrmFindReplace(TfrmEdit* editor, std::string settingsKey);
    ~TfrmFindReplace() override;

    // Caption, enabled controls and the search text for the mode; the focus goes to cboFind.
    void Activated();
    void FocusFind();

    std::string SettingsKey;
    QString FindText;
    bool FindMode = true;

    QComboBox* cboFind;
    QComboBox* cboReplace;
    QLabel* lblReplace;
    QPushButton* btnFind;
    QPushButton* btnReplace;
    QPushButton* btnReplaceAll;
    QPushButton* btnCancel;
    QCheckBox* chkWholeWord;
    QCheckBox* chkCase;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReplaceClick(bool all);

    TfrmEdit* editor;
};
