#pragma once
// The modal go-to-line dialog: takes a line number between 1 and the document's line count.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLineNo : public QDialog {
    Q_OBJECT

public:
    explicit TfrmLineNo(QWidget* owner);

    // Stores the largest acceptable number and shows the range.
    void SetLineRange(int maxLine);

    int MaxLine = 0;
    int LineNumber = 0;

    QLineEdit* edLineNo;
    QLabel* lblRange;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Ends the dialog when the field holds an acceptable number, else says why and stays.
    void OkClick();
    void Retype();
};
