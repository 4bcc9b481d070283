// The main window's keys, the combo boxes' histories as the user leaves them, and help.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>

#include "help/Htmlhlp.h"
#include "ui/ComboHistory.h"
#include "main/MainForm.h"
#include "platform/MessagePresenter.h"

// Handles keys and combo box exits for the whole window in one event filter. A key press goes to
// FormKeyDown, and when that returns true the event stops here; a combo box losing the focus goes
// to OnComboExit, which tidies and records its text, and that event still travels on. Objects that
// are not widgets of this window, such as those of a dialog, pass straight through.
bool TMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key->key(), key->modifiers()))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a combo box for another control of the window; a drop-down list or another
        // window taking the focus is not leaving it.
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            for (QComboBox* combo : {cboSearchString, cboFileSpec, cboStartDirs})
                if (watched == combo)
                    OnComboExit(combo);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainFrm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad Enter counts too, since its keypad modifier is not tested; Enter with Shift, Ctrl or
    // Alt is not used up here.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        for (QComboBox* combo : {cboSearchString, cboFileSpec, cboStartDirs})
            if (combo->isAncestorOf(QApplication::focusWidget()) || combo == QApplication::focusWidget()) {
                // Key events still queued for the box are dropped, as a repeated Enter delivered
                // during the run could come back here and stop it.
                DiscardPendingMessages(combo);
                DiscardPendingMessages(combo->lineEdit());
            }
        OnBtnStartSearchClick();
        return true;
    }
    if (key == Qt::Key_F1 && !modifiers) {
        // As the Help command, which a running search disables.
        HelpContents->trigger();
        return true;
    }
    return false;
}

void TMainFrm::OnComboExit(QComboBox* sender)
{
    if (sender == cboStartDirs) {
        QString text = sender->currentText();
        // One final separator goes, so "/src/" is recorded as "/src". A lone "/" stays, and so
        // does "/src;/", whose last entry is the root directory.
        if (text.endsWith('\\') || (text.endsWith('/') && text.size() > 1 && !text.endsWith(";/")))
            sender->setEditText(text.chopped(1));
    }
    // Only the search text can be recorded with case taken into account, and only while the
    // ignore-case box is off.
    bool ignoreCase = sender != cboSearchString || chIgnoreCase->isChecked();
    AddToComboHistory(sender, ignoreCase);
}

void TMainFrm::OnCboSearchStringClick()
{
    QApplication::clipboard()->setText(cboSearchString->currentText());
}

void TMainFrm::btnHelpClick(QObject* sender)
{
    if (sender == mnuCustSupport)
        OpenHelpTopic("Customer Support", "Misc\\Customer_Support.htm");
    else
        OpenHelpTopic("Main window", "The_main_window.htm");
}

void TMainFrm::OnFileSpecHelp()
{
    OpenHelpTopic("Specifying file specs and search directories window",
                  "Misc\\Specifying_file_specs_and_search_directories.htm");
}

void TMainFrm::OpenHelpTopic(const char* title, const char* topic)
{
    ShowHelpTopic(this, title, topic);
}
