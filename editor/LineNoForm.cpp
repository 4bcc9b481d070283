/*
 * Asks for a line number and closes as accepted only when it lies in the allowed range.
 * SetLineRange has to be called first: MaxLine starts at 0, which refuses every number. The event
 * filter stops unsuitable characters as they are typed, and OkClick checks the whole text again,
 * because pasted text does not pass through that key check. After a refusal Retype readies the
 * field for another try; LineNumber is meaningful only once the dialog was accepted.
 */
#include "LineNoForm.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/ErrorReport.h"
#include "ui/CaptionFit.h"

TfrmLineNo::TfrmLineNo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("frmLineNo");
    setWindowTitle("Go to line number");
    edLineNo = new QLineEdit(this);
    edLineNo->setObjectName("edLineNo");
    edLineNo->setMaxLength(7);
    edLineNo->setAlignment(Qt::AlignRight);
    auto* label = new QLabel("&Line number:", this);
    label->setBuddy(edLineNo);
    lblRange = new QLabel(this);
    lblRange->setObjectName("lblRange");
    lblRange->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnOK = new QPushButton("&OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edLineNo, 0, 1);
    grid->addWidget(lblRange, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    FitCaption(this);

    edLineNo->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TfrmLineNo::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLineNo::SetLineRange(int maxLine)
{
    MaxLine = maxLine;
    lblRange->setText(QString::asprintf("(between 1 and %d)", maxLine));
}

// Handles keys before the number field sees them. Enter is consumed after OkClick, or the dialog
// would go on to press its default button and run the check a second time.
bool TfrmLineNo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edLineNo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OkClick();
            return true;
        }
        const QString text = key->text();
        // Keys such as Backspace or the arrows yield no printable text and pass; a letter beeps
        // and is dropped.
        const bool typed = !text.isEmpty() && text.at(0).isPrint();
        if (typed && !(text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9') &&
            !(key->modifiers() & Qt::ControlModifier)) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An empty field counts as 0, so it gets the range message and not the conversion one.
void TfrmLineNo::OkClick()
{
    const std::string text = edLineNo->text().toLocal8Bit().toStdString();
    long number = 0;
    if (!text.empty()) {
        errno = 0;
        char* end = nullptr;
        number = std::strtol(text.c_str(), &end, 10);
        // Refuses what strtol alone would accept, such as "+5", "-3" or a leading space.
        const bool digitsOnly = text.find_first_not_of("0123456789") == std::string::npos;
        if (!digitsOnly || *end != '\0' || errno == ERANGE || number > 0x7FFFFFFF) {
            const std::string reason = "'" + text + "' is not a valid integer value";
            ReportError("***Cannot convert \"%s\" to a number!\n%s", text.c_str(), reason.c_str());
            Retype();
            return;
        }
    }
    // Set before the range check: with MaxLine 120, an entry of 121 is stored, reported and
    // refused.
    LineNumber = static_cast<int>(number);
    if (LineNumber > 0 && LineNumber <= MaxLine) {
        accept();
        return;
    }
    ReportError("The line number you entered (%d) is out of range. It must be between 1 and %d", LineNumber, MaxLine);
    Retype();
}

void TfrmLineNo::Retype()
{
    edLineNo->selectAll();
    edLineNo->setFocus();
}
