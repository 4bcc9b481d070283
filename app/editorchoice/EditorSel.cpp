/*
 * Runs the dialog in which a default editor is picked, and puts the choice into effect on OK.
 * initialKind keeps the kind found at opening, while chosenKind follows the radio buttons.
 * Checking a button leads to radgrpEditorsClick, which turns down an editor whose library is
 * missing and otherwise tries to fill in the path. btnOKClick checks the entries, has
 * SwitchEditorLibraries move the files if the kind has changed, and stores the settings only after
 * that has worked. An enabled path line means that a path is required, a disabled one that an
 * empty path is stored.
 */
#include "editorchoice/EditorSel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "editorchoice/EditorBinder.h"
#include "editorchoice/EditorKinds.h"
#include "editorchoice/EditorLibrarySwitch.h"
#include "editorchoice/EditorSettings.h"
#include "common/ErrorReport.h"
#include "help/Htmlhlp.h"
#include "platform/SearchPath.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"
#include "ui/Hints.h"
#include "ui/CaptionFit.h"

namespace {

// The first graphical or console Vim along $PATH (the graphical one needs no terminal).
bool FindVimOnPath(std::string* out)
{
    const char* path = getenv("PATH");
    std::vector<std::string> folders;
    // Empty and relative entries are dropped, so the result does not depend on the current folder:
    // "/usr/bin::bin:/opt/bin" leaves /usr/bin and /opt/bin. The loop ends when no colon is left
    // and the list becomes empty.
    for (std::string list = path ? path : ""; !list.empty();) {
        const std::size_t colon = list.find(':');
        const std::string folder = list.substr(0, colon);
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
        list = colon == std::string::npos ? std::string() : list.substr(colon + 1);
    }
    // The name is the outer loop, so a gvim in the last folder wins over a vim in the first: with
    // vim in /a and gvim in /b, "/a:/b" gives /b/gvim.
    for (const char* name : {"gvim", "vim"}) {
        for (const std::string& folder : folders) {
            const std::string candidate = folder + "/" + name;
            // A folder can pass the X_OK test as well, hence the file test before it.
            if (IsFile(candidate) && access(candidate.c_str(), X_OK) == 0) {
                *out = candidate;
                return true;
            }
        }
    }
    return false;
}

// The order is tied to the editor kinds: item i stands for kind i + 1, so "VIM" at index 2 is kind
// 3. A new entry must keep this match, and the loop in CreateControls counts six items.
const char* const kEditorItems[] = {"Built-in editor", "Lemmy", "VIM", "WinEdit", "TextPad", "Other"};
const char kNoPathFound[] = "Sorry, %s cannot find the path to the %s executable.\nPlease navigate to it with the "
                            "browse button";

QString Local(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

std::string Text(const QLineEdit* edit)
{
    return edit->text().toLocal8Bit().toStdString();
}

// Follows links, so a link to a missing file is refused, as is an empty path.
bool FileExists(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0;
}

}  // namespace

TfrmEditorSel::TfrmEditorSel(QWidget* owner) : TPositionForm(owner, "EditorSelForm")
{
    setObjectName(QStringLiteral("frmEditorSel"));
    setWindowTitle(QStringLiteral("Choose a default text editor"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CreateControls();

    initialKind = chosenKind = static_cast<std::uint8_t>(ReadEditorKind(false));
    if (chosenKind != NoEditor) {
        chkEditorSel->setChecked(true);
        EnableEditorChoice(true);
        if (chosenKind == BuiltIn) {
            // The built-in editor has no executable to name, and the disabled line tells
            // btnOKClick and SaveEditorSettings so.
            EnablePathControls(false);
        } else {
            const char* path = DefaultEditorPath();
            edEditorPath->setText(path ? QString::fromLocal8Bit(path) : QString());
        }
        btnOK->setEnabled(false);
        ShowAlternateName(chosenKind == Other);
        if (chosenKind == Other) {
            const char* name = AlternateEditorName(false);
            edAltEditor->setText(name ? QString::fromLocal8Bit(name) : QString());
        }
        SetItemIndex(chosenKind - 1);
        btnOK->setEnabled(false);
    } else {
        chkEditorSel->setChecked(false);
        EnableEditorChoice(false);
    }
    // Connected last, so that filling in the stored values above is not handled as a choice by the
    // user.
    connect(chkEditorSel, &QCheckBox::clicked, this, &TfrmEditorSel::chkEditorSelClick);
    // A change of choice toggles two buttons, the one let go and the one taken, and only the
    // second counts. Clearing the group in SetItemIndex toggles a button off and so does nothing
    // here.
    connect(editorButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            radgrpEditorsClick();
    });
    // textEdited comes from typing and not from setText, so code that fills in a path has to
    // enable OK itself.
    connect(edEditorPath, &QLineEdit::textEdited, this, &TfrmEditorSel::edEditorChange);
    connect(edAltEditor, &QLineEdit::textEdited, this, &TfrmEditorSel::edEditorChange);
}

void TfrmEditorSel::CreateControls()
{
    QWidget* body = Body();
    Panel1 = new QFrame(body);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);

    chkEditorSel = new QCheckBox(QStringLiteral("&Use a default editor"), Panel1);
    chkEditorSel->setObjectName(QStringLiteral("chkEditorSel"));
    SetHint(chkEditorSel, QStringLiteral("Use a default editor on all text files"));
    edAltEditor = new QLineEdit(Panel1);
    edAltEditor->setObjectName(QStringLiteral("edAltEditor"));
    lblAltEditor = new QLabel(QStringLiteral("&Alternate editor:"), Panel1);
    lblAltEditor->setObjectName(QStringLiteral("lblAltEditor"));
    lblAltEditor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblAltEditor->setBuddy(edAltEditor);
    SetHint(edAltEditor, QStringLiteral("Enter name of alternate editor, e.g Notepad"));
    SetHint(lblAltEditor, QStringLiteral("Enter name of alternate editor, e.g Notepad"));
    edAltEditor->hide();
    lblAltEditor->hide();

    radgrpEditors = new QGroupBox(QStringLiteral("&Select an editor"), Panel1);
    radgrpEditors->setObjectName(QStringLiteral("radgrpEditors"));
    SetHint(radgrpEditors, QStringLiteral("Select an editor|Select an editor, or 'Other' for an alternative editor"));
    editorButtons = new QButtonGroup(this);
    auto* items = new QGridLayout(radgrpEditors);
    // The ids given here are what ItemIndex and SetItemIndex work with. Four items go in a row, so
    // "Other" at index 5 lands in row 1, column 1.
    for (int i = 0; i < 6; ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(kEditorItems[i]), radgrpEditors);
        item->setObjectName(QStringLiteral("radgrpEditors_%1").arg(i));
        editorButtons->addButton(item, i);
        items->addWidget(item, i / 4, i % 4);
    }

    edEditorPath = new QLineEdit(Panel1);
    edEditorPath->setObjectName(QStringLiteral("edEditorPath"));
    SetHint(edEditorPath, QStringLiteral("Enter path to the editor executable"));
    lblExePath = new QLabel(QStringLiteral("&Path to the executable:"), Panel1);
    lblExePath->setObjectName(QStringLiteral("lblExePath"));
    lblExePath->setBuddy(edEditorPath);
    btnEdPath = new QToolButton(Panel1);
    btnEdPath->setObjectName(QStringLiteral("btnEdPath"));
    btnEdPath->setIcon(QIcon::fromTheme(QStringLiteral("document-open"), style()->standardIcon(QStyle::SP_DirOpenIcon)));
    SetHint(btnEdPath, QStringLiteral("Browse to the path to the editor executable"));
    connect(btnEdPath, &QToolButton::clicked, this, &TfrmEditorSel::btnEdPathClick);

    // Column 2 alone takes extra width. Both text lines cover it and so grow with the dialog,
    // while the browse button keeps its size.
    auto* panel = new QGridLayout(Panel1);
    panel->addWidget(chkEditorSel, 0, 0);
    panel->addWidget(lblAltEditor, 0, 1);
    panel->addWidget(edAltEditor, 0, 2, 1, 2);
    panel->addWidget(radgrpEditors, 1, 0, 1, 4);
    panel->addWidget(lblExePath, 2, 0);
    panel->addWidget(edEditorPath, 2, 1, 1, 2);
    panel->addWidget(btnEdPath, 2, 3);
    panel->setColumnStretch(2, 1);

    btnOK = new QPushButton(QStringLiteral("&OK"), body);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), body);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), body);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditorSel::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditorSel::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmEditorSel::btnHelpClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* page = new QVBoxLayout(body);
    page->addWidget(Panel1);
    page->addLayout(buttons);
    resize(std::max(414, sizeHint().width()), std::max(204, sizeHint().height()));
    FitCaption(this);
}

int TfrmEditorSel::ItemIndex() const
{
    return editorButtons->checkedId();
}

void TfrmEditorSel::SetItemIndex(int index)
{
    // An index that no button has is ignored. Once the signals are connected, checking a different
    // button runs radgrpEditorsClick before this returns.
    if (index >= 0) {
        if (QAbstractButton* item = editorButtons->button(index))
            item->setChecked(true);
        return;
    }
    // No item: a group of radio buttons only lets go of its choice while it is not exclusive.
    editorButtons->setExclusive(false);
    if (QAbstractButton* checked = editorButtons->checkedButton())
        checked->setChecked(false);
    editorButtons->setExclusive(true);
}

void TfrmEditorSel::ShowAlternateName(bool show)
{
    edAltEditor->setVisible(show);
    lblAltEditor->setVisible(show);
}

void TfrmEditorSel::EnablePathControls(bool enable)
{
    if (!enable)
        edEditorPath->clear();
    edEditorPath->setEnabled(enable);
    btnEdPath->setEnabled(enable);
    lblExePath->setEnabled(enable);
}

void TfrmEditorSel::EnableEditorChoice(bool enable)
{
    // Without a real change the path controls are left alone; enabling an enabled group would
    // otherwise switch on the path line that the built-in editor keeps off.
    if (radgrpEditors->isEnabled() == enable)
        return;
    radgrpEditors->setEnabled(enable);
    EnablePathControls(enable);
}

void TfrmEditorSel::chkEditorSelClick()
{
    const bool checked = chkEditorSel->isChecked();
    EnableEditorChoice(checked);
    if (checked)
        return;
    // With no editor at the start, unchecking the box only returns to that state and gives nothing
    // to store.
    if (initialKind != NoEditor)
        btnOK->setEnabled(true);
    // Clearing the group sends no choice to radgrpEditorsClick, which is why chosenKind is set by
    // hand below.
    SetItemIndex(-1);
    edEditorPath->clear();
    chosenKind = NoEditor;
    ShowAlternateName(false);
}

void TfrmEditorSel::LookUpAppPath(const char* appName, const char* editorName, bool exeOnly)
{
    workPath.clear();
    const std::string keyPath = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + appName;
    // The value calls below take no key argument; they depend on the key opened here and must come
    // before Close.
    TSettingsKey key(1, keyPath.c_str(), true, true);
    if (!key) {
        key.Close();
        edEditorPath->clear();
        ReportError(kNoPathFound, "Sifton", editorName);
        return;
    }
    // One byte more than the reported size leaves room for the closing zero that the assignment to
    // workPath relies on.
    std::vector<char> buffer(static_cast<std::size_t>(GetRegValueSize("")) + 1, '\0');
    GetRegValueText("", buffer.data(), static_cast<int>(buffer.size()), "", nullptr);
    key.Close();
    workPath = buffer.data();
    if (exeOnly) {
        // Only a name ending in ".exe" is taken, and nothing after it.
        const std::size_t dot = workPath.rfind('.');
        // For example "C:\TextPad.exe -q" is cut to "C:\TextPad.exe". The comparison is exact, so
        // a name in ".EXE" leaves the path line empty for the user to fill.
        if (dot != std::string::npos && workPath.compare(dot, 4, ".exe") == 0)
            workPath.resize(dot + 4);
        else
            workPath.clear();
    }
    edEditorPath->setText(Local(workPath));
}

void TfrmEditorSel::radgrpEditorsClick()
{
    const int kind = ItemIndex() + 1;
    // Also ends the nested call that SetItemIndex sets off when a refused choice is put back.
    if (kind == chosenKind)
        return;
    const char* library = LibraryFileOf(kind);
    // The kind in use is let through even if its library is not found under its own name, because
    // that file carries the active name at present. Other has no library and passes too.
    if (*library && FindEditorLibrary(library).empty() && kind != ReadEditorKind(false)) {
        const std::string name = EditorNameOf(kind);
        errno = ENOENT;
        ReportSysError("Cannot find the %s DLL (%s) on the path. You need this DLL to activate %s from %s. It may be "
                       "ordered from %s. If you already have it, please move it into the same directory as %s, and "
                       "try again.",
                       name.c_str(), library, name.c_str(), "Sifton", "Marrowby Pty Ltd", "Sifton");
        // chosenKind still holds the last accepted choice, so this puts the buttons back to it.
        SetItemIndex(chosenKind - 1);
        if (chosenKind == NoEditor)
            chkEditorSel->setChecked(false);
        return;
    }
    // The item being left may be the built-in editor, which had the path line switched off.
    EnablePathControls(true);
    switch (kind) {
    case BuiltIn:
        EnablePathControls(false);
        break;
    case Lemmy:
        if (FindComServerPath("Lemmy", &workPath)) {
            edEditorPath->setText(Local(workPath));
        } else {
            edEditorPath->clear();
            ReportError(kNoPathFound, "Sifton", "Lemmy");
        }
        break;
    case Vim:
        // A registered automation server first, else a Vim on the PATH, looked for now.
        if (FindComServerPath("Vim.Application", &workPath) || FindVimOnPath(&workPath)) {
            edEditorPath->setText(Local(workPath));
        } else {
            ReportError("%s could not find the OLE-enabled version of VIM. For best compatibility with %s we recommend "
                        "you get this version from the VIM site (https://www.vim.org/). In the meantime please enter "
                        "the path to the non-OLE version",
                        "Sifton", "Sifton");
            edEditorPath->clear();
            edEditorPath->setFocus();
        }
        break;
    case WinEdit:
        LookUpAppPath("WinEdit.exe", "WinEdit", false);
        break;
    case TextPad:
        LookUpAppPath("TextPad.exe", "TextPad", true);
        break;
    case Other: {
        ShowAlternateName(true);
        // The earlier name is offered again, but the path is emptied, since the one shown belongs
        // to the editor being left.
        const char* name = AlternateEditorName(false);
        edAltEditor->setText(name ? QString::fromLocal8Bit(name) : QString());
        edEditorPath->clear();
        edEditorPath->setFocus();
        break;
    }
    default:
        break;
    }
    // At this point chosenKind is still the item being left, so the name line is hidden on leaving
    // Other and not on arriving at it. This test has to stay before the assignment.
    if (chosenKind == Other)
        ShowAlternateName(false);
    chosenKind = static_cast<std::uint8_t>(kind);
    btnOK->setEnabled(true);
}

void TfrmEditorSel::edEditorChange()
{
    btnOK->setEnabled(true);
}

void TfrmEditorSel::btnEdPathClick()
{
    QFileDialog dialog(this, QStringLiteral("Choose path of default editor"));
    dialog.setObjectName(QStringLiteral("EditorPathDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Executable files (*)"), QStringLiteral("All files (*)")});
    // Starts from the path already entered; a relative one is taken from the current folder.
    if (!edEditorPath->text().isEmpty()) {
        QFileInfo current(edEditorPath->text());
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.absoluteFilePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    edEditorPath->setText(dialog.selectedFiles().front());
    edEditorPath->selectAll();
    btnOK->setEnabled(true);
}

void TfrmEditorSel::btnCancelClick()
{
    reject();
}

void TfrmEditorSel::btnHelpClick()
{
    ShowHelpTopic(this, "Editor selection window", "Choose_text_editor_window.htm");
}

void TfrmEditorSel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        btnHelpClick();
        return;
    }
    // Goes through the button, so Escape and Cancel share one way out.
    if (event->key() == Qt::Key_Escape) {
        btnCancel->click();
        return;
    }
    TPositionForm::keyPressEvent(event);
}

void TfrmEditorSel::SaveEditorSettings()
{
    TSettingsKey key("Sifton", false);
    if (!key)
        return;
    // A disabled line stores an empty path, which replaces that of an earlier editor.
    // SetDefaultEditorPath gets the same text, so the running program and the settings agree.
    const std::string path = edEditorPath->isEnabled() ? Text(edEditorPath) : std::string();
    SetRegString("DfltEditorPath", path.c_str());
    SetDefaultEditorPath(path.c_str());
    SetRegShort("Default Text Editor", chosenKind);
    // For other kinds the stored name stays, and radgrpEditorsClick can offer it when Other is
    // chosen again.
    if (chosenKind == Other) {
        const std::string name = Text(edAltEditor);
        SetRegString("Alternate Editor", name.c_str());
        SetAlternateEditorName(name.c_str());
    }
}

void TfrmEditorSel::btnOKClick()
{
    if (chosenKind == NoEditor && initialKind == NoEditor) {
        reject();
        return;
    }
    if (chosenKind == Other && edAltEditor->text().isEmpty()) {
        ReportError("Please supply a name for the alternate editor (e.g CodeWright). This name will be used by %s in "
                    "messages",
                    "Sifton");
        edAltEditor->setFocus();
        return;
    }
    // Has to come before the libraries are switched: a failed check then leaves files and settings
    // as they were.
    if (edEditorPath->isEnabled()) {
        const std::string path = Text(edEditorPath);
        if (path.empty() || !FileExists(path)) {
            ReportError(path.empty() ? "A default editor has been chosen, but no path to the executable has been "
                                       "supplied. Please supply one"
                                     : "The path to the editor is invalid");
            edEditorPath->setFocus();
            return;
        }
    }
    // With the same kind only the path or the name can have changed, so no library moves. The
    // dialog closes with reject here too; accept is reached only when the kind has changed.
    if (chosenKind == initialKind) {
        SaveEditorSettings();
        reject();
        return;
    }
    bool unloaded = false;
    // On failure the dialog stays open and nothing is stored, so another choice can be made.
    if (!SwitchEditorLibraries(initialKind, chosenKind, &unloaded)) {
        if (radgrpEditors->isEnabled())
            radgrpEditors->setFocus();
        else
            chkEditorSel->setFocus();
        return;
    }
    // Set only once the files have been switched, since an opening expects the library of this
    // kind under the active name.
    editorHandoff.editorKind = chosenKind;
    SaveEditorSettings();
    // The new library is not bound in this session: BindForKind refuses library kinds once the
    // bound one has been released.
    if (unloaded)
        ReportError("You must quit %s and restart for the changes to take effect", "Sifton");
    accept();
}
