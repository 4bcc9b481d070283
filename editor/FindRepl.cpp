/*
 * Lets the user enter a search and a replacement text and hands both to the editor, which does the
 * searching. One dialog serves two modes: FindMode selects the mode, and Activated applies it to
 * the controls whenever the window becomes active. A button click copies the search box into
 * FindText before calling the editor, and Activated later puts that text back into the box. Texts
 * join the histories when the focus leaves a box. The constructor restores what the destructor
 * stored, so the two must agree on value names, bits and the packing of the position.
 */
#include "FindRepl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

#include "EditorForm.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"
#include "ui/ComboHistory.h"
#include "ui/FormButton.h"
#include "ui/Hints.h"

namespace {

// The two bits share one stored number: 3 checks both boxes, 1 only the whole-word box.
constexpr std::int16_t kWholeWordBit = 0x1;
constexpr std::int16_t kMatchCaseBit = 0x2;

QComboBox* HistoryCombo(QWidget* parent, const char* name)
{
    QComboBox* combo = NewHistoryCombo(parent, name);
    combo->setMinimumWidth(260);
    SetHint(combo, "Enter search text");
    return combo;
}

}  // namespace

TfrmFindReplace::TfrmFindReplace(TfrmEdit* editor, std::string settingsKey)
    : QDialog(editor, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      SettingsKey(std::move(settingsKey)), editor(editor)
{
    setObjectName("frmFindReplace");
    setModal(false);
    setWindowTitle("Find");
    cboFind = HistoryCombo(this, "cboFind");
    cboReplace = HistoryCombo(this, "cboReplace");
    SetHint(cboReplace, "Enter replacement text");
    auto* lblFind = new QLabel("&Find what:", this);
    lblFind->setBuddy(cboFind);
    SetHint(lblFind, "Enter search text");
    lblReplace = new QLabel("&Replace with:", this);
    lblReplace->setObjectName("lblReplace");
    lblReplace->setBuddy(cboReplace);
    SetHint(lblReplace, "Enter replacement text");
    btnFind = NewFormButton(this, "btnFind", "Find &Next");
    btnFind->setDefault(true);
    btnReplace = NewFormButton(this, "btnReplace", "R&eplace");
    btnReplaceAll = NewFormButton(this, "btnReplaceAll", "Replace &All");
    btnCancel = NewFormButton(this, "btnCancel", "&Close");
    chkWholeWord = new QCheckBox("Match &whole word only", this);
    chkWholeWord->setObjectName("chkWholeWord");
    SetHint(chkWholeWord, "Find only whole words, not embedded text");
    chkCase = new QCheckBox("&Match case", this);
    chkCase->setObjectName("chkCase");
    SetHint(chkCase, "Match case");

    auto* fields = new QGridLayout;
    fields->addWidget(lblFind, 0, 0);
    fields->addWidget(cboFind, 0, 1);
    fields->addWidget(lblReplace, 1, 0);
    fields->addWidget(cboReplace, 1, 1);
    fields->addWidget(chkWholeWord, 2, 0, 1, 2);
    fields->addWidget(chkCase, 3, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {btnFind, btnReplace, btnReplaceAll, btnCancel})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnFind, &QPushButton::clicked, this, [this] {
        FindText = cboFind->currentText();
        // `this->` is needed: a plain `editor` would name the constructor's parameter, which the
        // lambda does not capture.
        this->editor->SearchDocument(FindText, static_cast<int>(FindText.size()), chkCase->isChecked(),
                                     chkWholeWord->isChecked(), smDialogFind);
    });
    connect(btnReplace, &QPushButton::clicked, this, [this] { ReplaceClick(false); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { ReplaceClick(true); });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    for (QComboBox* combo : {cboFind, cboReplace}) {
        // Both the box and its inner edit are watched, so that leaving is noticed whichever of
        // them gets the focus event.
        combo->installEventFilter(this);
        combo->lineEdit()->installEventFilter(this);
    }

    // Uses the member, because the parameter `settingsKey` has been moved from.
    if (TSettingsKey key(SettingsKey.c_str(), true); key) {
        const std::int16_t options = GetRegShort("FindReplace options", 0);
        chkWholeWord->setChecked(options & kWholeWordBit);
        chkCase->setChecked(options & kMatchCaseBit);
        std::int16_t found = 0;
        const std::int32_t position = GetRegLong("Position", 0, &found);
        if (found) {
            // Both halves are signed, so that a dialog left of or above the screen's origin
            // comes back where it was.
            move(static_cast<std::int16_t>(position & 0xFFFF), static_cast<std::int16_t>((position >> 16) & 0xFFFF));
        }
        LoadComboHistory(cboFind, "Find strings", true);
        LoadComboHistory(cboReplace, "Replace strings", true);
    }
}

// Stores the dialog's state. The controls can still be read here, since the base class destroys
// child widgets only after this body has run.
TfrmFindReplace::~TfrmFindReplace()
{
    if (TSettingsKey key(SettingsKey.c_str(), false); key) {
        SetRegShort("FindReplace options", static_cast<std::int16_t>((chkCase->isChecked() ? kMatchCaseBit : 0) |
                                                                     (chkWholeWord->isChecked() ? kWholeWordBit : 0)));
        const QPoint where = pos();
        // Packs y into the high half and x into the low one: x = -5, y = 40 gives 0x0028FFFB.
        // Without the mask the sign bits of a negative x would overwrite y.
        SetRegLong("Position", static_cast<std::int32_t>((static_cast<std::uint32_t>(where.y()) << 16) |
                                                         (static_cast<std::uint32_t>(where.x()) & 0xFFFF)));
        SaveComboHistory(cboFind, "Find strings", true);
        SaveComboHistory(cboReplace, "Replace strings", true);
    }
}

// Enables either Find Next or the replace controls, never both, and moves the default button
// along, so that Enter triggers the action of the current mode.
void TfrmFindReplace::Activated()
{
    setWindowTitle(FindMode ? "Find" : "Replace");
    // The list type is spelled out because the pointers differ in type and none could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{lblReplace, btnReplace, btnReplaceAll, cboReplace})
        control->setEnabled(!FindMode);
    btnFind->setEnabled(FindMode);
    btnFind->setDefault(FindMode);
    btnReplace->setDefault(!FindMode);
    cboFind->setEditText(FindText);
    FocusFind();
}

void TfrmFindReplace::FocusFind()
{
    cboFind->setFocus();
    // With the old text selected, the first key typed replaces it.
    cboFind->lineEdit()->selectAll();
}

void TfrmFindReplace::ReplaceClick(bool all)
{
    FindText = cboFind->currentText();
    editor->ReplaceAndSearch(FindText, cboReplace->currentText(), static_cast<int>(FindText.size()),
                             chkCase->isChecked(), chkWholeWord->isChecked(), all ? smReplaceAll : smReplace);
}

// Refreshes the controls each time the window is activated. A change of FindMode while the window
// is already active shows only after a direct call to Activated or the next activation.
bool TfrmFindReplace::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Activated();
    return QDialog::event(event);
}

// Records the text of a box that loses the focus, without consuming the event. Unless Match case
// is checked, entries that differ only in case count as duplicates, so "Foo" takes the place of
// "foo".
bool TfrmFindReplace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        for (QComboBox* combo : {cboFind, cboReplace})
            if (watched == combo || watched == combo->lineEdit())
                AddToComboHistory(combo, !chkCase->isChecked());
    }
    return QDialog::eventFilter(watched, event);
}
