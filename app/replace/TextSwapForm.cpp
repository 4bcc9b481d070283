// The search-and-replace window: its controls, hints, settings and life.

#include "replace/TextSwapForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "replace/CommitForm.h"
#include "help/Htmlhlp.h"
#include "main/MainForm.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"
#include "ui/ComboHistory.h"
#include "ui/FormButton.h"
#include "ui/Hints.h"
#include "ui/WindowFrame.h"
#include "ui/CaptionFit.h"

TfrmTextSwap* frmTextSwap = nullptr;
TfrmCommit* frmCommit = nullptr;

namespace {

constexpr const char* kSettingsKey = "Sifton";
// The options that go into the settings. ListSwaps, which btnStartSwapClick adds for each run, is
// left out; a new check box needs its bit here, in LoadSettings and in CheckedSwapOptions.
constexpr std::uint32_t kKeptOptions = ConfirmEach | NewlinesInOutput | AllowRollback | GroupReferences;

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    SetHint(box, QString::fromUtf8(hint));
    return box;
}

QGroupBox* NewGroup(QWidget* parent, const char* name, const char* caption)
{
    auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
    group->setObjectName(name);
    return group;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    return label;
}

// A line shown for confirmation: read-only, never focused, its selection always visible.
QLineEdit* NewLineView(QWidget* parent, const char* name, const char* hint)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setEnabled(false);
    // Without tracking, moves arrive while a mouse button is held down but not otherwise, and
    // eventFilter could not show the hint.
    edit->setMouseTracking(true);
    SetHint(edit, QString::fromUtf8(hint));
    // The selection keeps its colours when the window is not active.
    QPalette palette = edit->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    edit->setPalette(palette);
    return edit;
}

}  // namespace

TfrmTextSwap::TfrmTextSwap(TMainFrm* owner) : TPositionForm(owner, "TextSwapForm"), mainForm(owner)
{
    frmTextSwap = this;
    setObjectName(QStringLiteral("TextSwapForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);
    CreateControls();
    // Tab and Enter act on this button during a question, and it has no initial value in the
    // class, so it is set before a key can arrive.
    focusButton = btnReplace;

    // The heights with and without the confirmation area, the area being the window's bottom.
    fullHeight = sizeHint().height();
    // The group's height goes together with the one gap above it: a full height of 400 with a
    // group of 150 and a spacing of 6 gives 244.
    shortHeight = fullHeight - grpUserConfirm->sizeHint().height() - Body()->layout()->spacing();
    setFixedSize(qMax(740, sizeHint().width()), fullHeight);

    setWindowTitle(QStringLiteral("%1 - find and replace").arg(QStringLiteral("Sifton")));
    FitCaption(this);
    LoadSettings();
    btnStartSwap->setText(QStringLiteral("&Start Search"));
    // A filter on the application sees a key before the focused control does, whichever control
    // that is; eventFilter then picks out this window's events.
    qApp->installEventFilter(this);
}

TfrmTextSwap::~TfrmTextSwap()
{
    // Taken off first, so that no event reaches eventFilter while the window is being taken apart.
    qApp->removeEventFilter(this);
    if (answerLoop)
        answerLoop->exit();
    delete frmCommit;
    frmCommit = nullptr;
    // The run may still point at this window's engine, which textSwap destroys along with the
    // members, so it is handed back the main window's own engine.
    if (mainForm->run && mainForm->run->currentSeek == textSwap.get())
        mainForm->run->currentSeek = mainForm->textSeek.get();
    frmTextSwap = nullptr;
}

// Builds the controls from the top down, connects their signals and then lays them out. It leaves
// the confirmation area and its answer buttons disabled, the idle state that the Enable methods
// compare against.
void TfrmTextSwap::CreateControls()
{
    QWidget* body = Body();

    grpSwapStrs = NewGroup(body, "grpSwapStrs", "Search/Swap strings");
    lblSrchStr = NewLabel(grpSwapStrs, "lblSrchStr", "Search text:");
    edSearchString = new QLineEdit(grpSwapStrs);
    edSearchString->setObjectName(QStringLiteral("edSearchString"));
    edSearchString->setReadOnly(true);
    edSearchString->setFocusPolicy(Qt::NoFocus);
    SetHint(edSearchString, QStringLiteral("The string to be replaced|Search string.  This may contain wildcards and "
                                           "can be changed in the Search text field in the main window"));
    {
        QFont font = edSearchString->font();
        font.setPixelSize(15);
        edSearchString->setFont(font);
        QPalette palette = edSearchString->palette();
        palette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
        palette.setColor(QPalette::Text, QColor(0x80, 0x80, 0x40));
        edSearchString->setPalette(palette);
    }
    cboSwapString = new QComboBox(grpSwapStrs);
    cboSwapString->setObjectName(QStringLiteral("cboSwapString"));
    cboSwapString->setEditable(true);
    // Enter must not add an entry by itself: the history is filled through OnComboExit.
    cboSwapString->setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completer would extend what is typed with an older entry, and the run would then
    // use that longer text as the replacement.
    cboSwapString->setCompleter(nullptr);
    cboSwapString->setMaxVisibleItems(10);
    cboSwapString->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    SetHint(cboSwapString, QStringLiteral("The replacement string|The replacement string (straight text i.e not a "
                                          "regular expression)"));
    lblSwapStr = NewLabel(grpSwapStrs, "lblSwapStr", "S&wap text:");
    lblSwapStr->setBuddy(cboSwapString);
    auto* strings = new QGridLayout(grpSwapStrs);
    strings->addWidget(lblSrchStr, 0, 0);
    strings->addWidget(edSearchString, 0, 1);
    strings->addWidget(lblSwapStr, 1, 0);
    strings->addWidget(cboSwapString, 1, 1);

    grpOptions = NewGroup(body, "grpOptions", "Options");
    chkConfirm = NewCheckBox(grpOptions, "chkConfirm", "C&onfirm each swap",
                             "Confirm/reject each substitution|Lets you confirm or reject each substitution");
    chkNewlines = NewCheckBox(grpOptions, "chkNewlines", "&Newlines in output",
                              "Allow newlines (\"\\n\") in replacement text|Insert '\\n' in replacement text to create "
                              "new line at that point");
    chkRollback = NewCheckBox(grpOptions, "chkRollback", "A&llow rollback/undo",
                              "Lets you undo all changes|Lets you roll back (undo) all changes after you have made them");
    // "&&" is the caption's one ampersand.
    chkGroups = NewCheckBox(grpOptions, "chkGroups", "&Use \\1 \u2026 \\9 and \\&& in the replacement",
                            "Use the parts of each match in the replacement|\\1 to \\9 stand for the groups \\( \\) "
                            "of the regular expression, \\& for the whole match, \\\\ for a backslash");
    auto* options = new QGridLayout(grpOptions);
    options->addWidget(chkConfirm, 0, 0);
    options->addWidget(chkNewlines, 0, 1);
    options->addWidget(chkRollback, 0, 2);
    options->addWidget(chkGroups, 1, 0, 1, 3);
    // The clicked signal, unlike toggled, is not sent by setChecked, so LoadSettings does not run
    // chkConfirmClick.
    connect(chkConfirm, &QCheckBox::clicked, this, [this] { chkConfirmClick(); });

    btnStartSwap = NewFormButton(body, "btnStartSwap", "&Start Search", "Start the text replacement");
    // Enter in the replacement box starts the run through this; during a question FormKeyDown
    // takes Enter before the default button can.
    btnStartSwap->setDefault(true);
    {
        QFont font = btnStartSwap->font();
        font.setBold(true);
        font.setPixelSize(15);
        btnStartSwap->setFont(font);
    }
    btnCancel = NewFormButton(body, "btnCancel", "&Cancel", "Abort the text replacement");
    btnHelp = NewFormButton(body, "btnHelp", "&Help", "");
    connect(btnStartSwap, &QPushButton::clicked, this, [this] { btnStartSwapClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    grpUserConfirm = NewGroup(body, "grpUserConfirm", "User confirmation");
    grpUserConfirm->setMouseTracking(true);
    lblLocnPrompt = NewLabel(grpUserConfirm, "lblLocnPrompt", "File and line number:");
    lblLocation = NewLabel(grpUserConfirm, "lblLocation", "");
    lblLocation->setTextFormat(Qt::PlainText);
    // A long path is cut off rather than asking the layout for more width than the fixed window
    // has.
    lblLocation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grpConfirmSrc = NewGroup(grpUserConfirm, "grpConfirmSrc", "Original text");
    edSrcLine = NewLineView(grpConfirmSrc, "edSrcLine", "Line containing text to be swapped");
    (new QVBoxLayout(grpConfirmSrc))->addWidget(edSrcLine);
    grpConfirmSwap = NewGroup(grpUserConfirm, "grpConfirmSwap", "Replacement text");
    edSwapLine = NewLineView(grpConfirmSwap, "edSwapLine", "Line containing the replacement text");
    (new QVBoxLayout(grpConfirmSwap))->addWidget(edSwapLine);
    btnReplace = NewFormButton(grpUserConfirm, "btnReplace", "&Replace",
                           "Go ahead with this text replacement, then find next one");
    btnSkip = NewFormButton(grpUserConfirm, "btnSkip", "S&kip", "Skip this text replacement, and find next one");
    btnContinue = NewFormButton(grpUserConfirm, "btnContinue", "C&ontinue",
                            "Replace this and all remaining text - don't ask further confirmation");
    btnAbort = NewFormButton(grpUserConfirm, "btnAbort", "&Abort",
                         "Abort all further text swapping.  Lose changes in current file");
    // Their letters are the window's keys while a question is open (Alt+O is also the
    // confirmation box's), so the buttons themselves take none.
    for (QPushButton* button : {btnReplace, btnSkip, btnContinue, btnAbort}) {
        // This has to follow the caption, because setting a button's text gives it the shortcut of
        // its marked letter again.
        button->setShortcut(QKeySequence());
        // QuestionOpen reads the state of btnReplace, so an enabled button here would make keys
        // act as answers with no question open.
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this, button] { btnConfirmClick(button); });
    }
    auto* location = new QHBoxLayout;
    location->addWidget(lblLocnPrompt);
    location->addWidget(lblLocation, 1);
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    for (QPushButton* button : {btnReplace, btnSkip, btnContinue, btnAbort})
        answers->addWidget(button);
    auto* confirm = new QVBoxLayout(grpUserConfirm);
    confirm->addLayout(location);
    confirm->addWidget(grpConfirmSrc);
    confirm->addWidget(grpConfirmSwap);
    confirm->addLayout(answers);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {btnStartSwap, btnCancel, btnHelp})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(grpSwapStrs);
    left->addWidget(grpOptions);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(body);
    layout->addLayout(top);
    layout->addWidget(grpUserConfirm, 1);

    // Each part is disabled on its own, not just through its group, because EnableConfirmArea
    // tests the flag of lblLocnPrompt itself to see whether there is anything to change.
    for (QWidget* control : ConfirmAreaParts())
        control->setEnabled(false);
    setMouseTracking(true);
    Body()->setMouseTracking(true);
}

// The answer buttons are not among these: EnableAnswerButtons enables them for the length of one
// question, while these can stay enabled between questions. The children are listed beside their
// groups, since enabling a group does not enable a child that was disabled itself.
std::array<QWidget*, 7> TfrmTextSwap::ConfirmAreaParts() const
{
    return {lblLocnPrompt, lblLocation, grpUserConfirm, grpConfirmSwap, grpConfirmSrc, edSrcLine, edSwapLine};
}

void TfrmTextSwap::LoadSettings()
{
    TSettingsKey key(kSettingsKey, true);
    if (!key)
        return;
    const auto options = static_cast<std::uint32_t>(GetRegLong("SwapOptions", 0));
    chkConfirm->setChecked(options & ConfirmEach);
    chkNewlines->setChecked(options & NewlinesInOutput);
    chkRollback->setChecked(options & AllowRollback);
    chkGroups->setChecked(options & GroupReferences);
    LoadComboHistory(cboSwapString, "SwapStrings", true);
}

// Called as a run starts, before its outcome is known, so the choices are kept even if the run is
// then refused.
void TfrmTextSwap::SaveSettings(std::uint32_t options)
{
    TSettingsKey key(kSettingsKey, false);
    if (!key)
        return;
    SetRegLong("SwapOptions", static_cast<std::int32_t>(options & kKeptOptions));
    SaveComboHistory(cboSwapString, "SwapStrings", true);
}

std::uint32_t TfrmTextSwap::CheckedSwapOptions() const
{
    std::uint32_t options = 0;
    if (chkConfirm->isChecked())
        options |= ConfirmEach;
    if (chkNewlines->isChecked())
        options |= NewlinesInOutput;
    if (chkRollback->isChecked())
        options |= AllowRollback;
    if (chkGroups->isChecked())
        options |= GroupReferences;
    return options;
}

// The height is fixed, so hiding the group alone would leave a gap at the bottom; both change
// together.
void TfrmTextSwap::SetConfirmAreaShown(bool shown)
{
    grpUserConfirm->setVisible(shown);
    setFixedHeight(shown ? fullHeight : shortHeight);
}

// Runs on each activation, not just the first, so a search text changed in the main window
// meanwhile is picked up. It puts the window in its idle state.
void TfrmTextSwap::FormActivate()
{
    // During a run the window's state belongs to the run: coming back to the window must not
    // take away an open question's buttons.
    if (mainForm->run->Running())
        return;
    SetConfirmAreaShown(chkConfirm->isChecked());
    edSearchString->setText(mainForm->cboSearchString->currentText());
    // This clears both line views even when the area is already off, and gives the main window its
    // input back if it was on.
    EnableConfirmArea(false, true);
    EnableSwapInputs(true);
    focusButton = btnReplace;
    lblLocation->clear();
    mainForm->ActionSearch->setEnabled(false);
    mainForm->ActionReplace->setEnabled(false);
    // A disabled box cannot take the focus, so this must follow EnableSwapInputs.
    cboSwapString->setFocus();
}

// The box is disabled during a run started from this window, so a click cannot hide the area under
// an open question.
void TfrmTextSwap::chkConfirmClick()
{
    SetConfirmAreaShown(chkConfirm->isChecked());
    EnableConfirmArea(false, true);
}

// Reached from eventFilter when the box loses the focus, and from btnStartSwapClick, since Enter
// starts a run without moving the focus.
void TfrmTextSwap::OnComboExit()
{
    AddToComboHistory(cboSwapString, mainForm->chIgnoreCase->isChecked());
}

// Goes the way of the close box: closeEvent, then reject, which tidies up through FormClose.
// Escape ends up here too when no question is open, by clicking the button.
void TfrmTextSwap::btnCancelClick()
{
    close();
}

void TfrmTextSwap::btnHelpClick()
{
    ShowHelpTopic(this, "Find and Replace window", "Find_and_replace_window.htm");
}

void TfrmTextSwap::FormClose()
{
    mainForm->ActionSearch->setEnabled(true);
    mainForm->ActionReplace->setEnabled(true);
}

void TfrmTextSwap::closeEvent(QCloseEvent* event)
{
    // Without its close box during a run, the window stays until the run has ended.
    if (mainForm->run->Running()) {
        event->ignore();
        return;
    }
    TPositionForm::closeEvent(event);  // rejects the dialog
}

// Tests for a run again, as a dialog can be rejected without a close event, and hiding it would
// end an open question as an abort.
void TfrmTextSwap::reject()
{
    if (mainForm->run->Running())
        return;
    FormClose();
    TPositionForm::reject();
}

// btnStartSwapClick takes the menu and close box away before a run and brings them back on each of
// its ways out.
void TfrmTextSwap::SetSystemMenu(bool on)
{
    // New border icons make a new native window: it is shown and activated again where it was.
    Qt::WindowFlags flags = windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (!on)
        flags &= ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ChangeWindowFlags(this, flags);
}

void TfrmTextSwap::ShowRunning(bool running)
{
    btnStartSwap->setText(QString::fromUtf8(running ? "&Stop Search!" : "&Start Search"));
    SetHint(btnStartSwap, QString::fromUtf8(running ? "" : "Start the text replacement"));
}

void TfrmTextSwap::showEvent(QShowEvent* event)
{
    // The search text is shown from the moment the window is: a run started before the window
    // has been activated (which fills in the rest) shows it too.
    if (!mainForm->run->Running())
        edSearchString->setText(mainForm->cboSearchString->currentText());
    TPositionForm::showEvent(event);
}

bool TfrmTextSwap::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return TPositionForm::event(event);
}

// Sees the events of the whole application. Returning true ends an event here, so the control
// never gets it; the other paths hand it on to the base class.
bool TfrmTextSwap::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // The combo box's drop-down list is a window of its own, so its keys pass by, and Enter or
    // Escape work in the list as usual.
    if (!widget || widget->window() != this)
        return TPositionForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key->key(), key->modifiers()))
            return true;
        break;
    }
    case QEvent::ShortcutOverride: {
        // While a question is open the Alt keys are the answers', not the controls' letters.
        auto* key = static_cast<QKeyEvent*>(event);
        if (QuestionOpen() && (key->modifiers() & Qt::AltModifier)) {
            // Accepting tells Qt to deliver the key as a plain key press, which then goes to
            // FormKeyDown. Otherwise Alt+H would open the help during a question.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening the drop-down list or switching to another window also takes the focus, but the
        // user is not done with the text then, so it does not enter the history.
        if (watched == cboSwapString && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            OnComboExit();
        break;
    }
    case QEvent::MouseMove:
    case QEvent::Enter: {
        // Over the confirmation controls the status bar shows their hint; over the window or
        // the confirmation group it is cleared.
        for (QWidget* control : std::initializer_list<QWidget*>{btnReplace, btnSkip, btnContinue, btnAbort, edSrcLine,
                                                                edSwapLine})
            if (watched == control) {
                SetStatusText(control->statusTip());
                return TPositionForm::eventFilter(watched, event);
            }
        // Moves over other controls, such as the check boxes, leave the status text as it is.
        if (watched == this || watched == Body() || watched == grpUserConfirm)
            SetStatusText(QString());
        break;
    }
    default:
        break;
    }
    return TPositionForm::eventFilter(watched, event);
}
