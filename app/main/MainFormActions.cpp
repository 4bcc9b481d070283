// The main window's actions, menu and tool bar.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <cstdio>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "main/MainForm.h"
#include "main/ToolIcons.h"
#include "platform/MessagePresenter.h"
#include "ui/Hints.h"
#include "ui/WindowFrame.h"
#include "help/AboutBox.h"

namespace {

// Builds the window's commands as QActions and shows each of them in the menus and some on the
// tool bar too, so that a change to an action's state, text or icon appears in both places.
// CreateActions has to run before CreateMenusAndToolBar, which places the pointers it sets. Around
// a run, ShowStopControl turns the search action into the stop command and back, while
// EnableSearchControls locks the fields and opens Save and Print only when there are matches. The
// search action is left out of that locking, since triggering it again is what stops a run.
const char kSearchHint[] = "Start/stop the search|Start the search, or stop it after it has started";

}  // namespace

// The parent owns the action, so nothing here deletes it. Caption and hint are read as UTF-8, a
// single ampersand in the caption marks the mnemonic, and an empty QKeySequence leaves the action
// without a shortcut.
static QAction* NewAction(QObject* parent, const char* name, const char* caption, const QKeySequence& shortcut,
                          const char* hint)
{
    auto* action = new QAction(QString::fromUtf8(caption), parent);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    SetHint(action, QString::fromUtf8(hint));
    return action;
}

void TMainFrm::CreateActions()
{
    FileSaveToFile = NewAction(this, "FileSaveToFile", "S&ave To File...", QKeySequence(Qt::CTRL | Qt::Key_S),
                               "Save the output list to file");
    FileSaveToFile->setIcon(ToolIcon("document-save"));
    FileSaveToFile->setEnabled(false);
    connect(FileSaveToFile, &QAction::triggered, this, [this] { FileSaveToFileExecute(); });

    FilePrint = NewAction(this, "FilePrint", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), "Print the output list");
    FilePrint->setIcon(ToolIcon("document-print"));
    FilePrint->setEnabled(false);
    connect(FilePrint, &QAction::triggered, this, [this] { FilePrintExecute(); });

    FileExit = NewAction(this, "FileExit", "E&xit", QKeySequence(Qt::ALT | Qt::Key_X), "Exit Sifton");
    FileExit->setIcon(ToolIcon("application-exit"));
    // Exit closes the window the ordinary way, so it passes through closeEvent like the title
    // bar's close button.
    connect(FileExit, &QAction::triggered, this, &QWidget::close);

    ActionSearch = NewAction(this, "ActionSearch", "&Start search", QKeySequence(Qt::CTRL | Qt::Key_F), kSearchHint);
    ActionSearch->setIcon(ToolIcon("edit-find"));
    // The same call serves both states: RunSearch starts a run when none is going on and otherwise
    // requests a stop.
    connect(ActionSearch, &QAction::triggered, this, [this] { OnBtnStartSearchClick(); });

    // The menu shows this action under its menu caption; the tool button shows its picture.
    ActionReplace = NewAction(this, "ActionReplace", "Search && &replace...", QKeySequence(Qt::CTRL | Qt::Key_H),
                              "Globally search and replace");
    ActionReplace->setIconText(QStringLiteral("Search & replace"));
    ActionReplace->setIcon(ToolIcon("edit-find-replace"));
    connect(ActionReplace, &QAction::triggered, this, [this] { OnBtnSwapTextClick(); });

    OptionsEditor = NewAction(this, "OptionsEditor", "Choose text &editor...", QKeySequence(Qt::CTRL | Qt::Key_E),
                              "Choose a default editor for text files");
    connect(OptionsEditor, &QAction::triggered, this, [this] { mnuChooseEditorClick(); });

    OptionsConfigOutList = NewAction(this, "OptionsConfigOutList", "Configure output list...",
                                     QKeySequence(Qt::CTRL | Qt::Key_O), "Configure font and colours in the output list");
    connect(OptionsConfigOutList, &QAction::triggered, this,
            [this] { mnuConfigOutListExecute(); });

    HelpContents = NewAction(this, "HelpContents", "&Contents", QKeySequence(Qt::Key_F1), "Help");
    HelpContents->setIcon(ToolIcon("help-contents"));
    // The action passes itself as the sender, by which btnHelpClick picks the topic.
    connect(HelpContents, &QAction::triggered, this, [this] { btnHelpClick(HelpContents); });

    HelpAbout = NewAction(this, "HelpAbout", "About...", QKeySequence(), "About Sifton");
    connect(HelpAbout, &QAction::triggered, this, [this] {
        TAboutBox box(this);
        box.exec();
    });

    mnuCustSupport = NewAction(this, "mnuCustSupport", "Customer &Support", QKeySequence(), "Contact Marrowby");
    connect(mnuCustSupport, &QAction::triggered, this, [this] { btnHelpClick(mnuCustSupport); });
}

void TMainFrm::CreateMenusAndToolBar()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName("mnuFile");
    file->addAction(FileSaveToFile);
    file->addAction(FilePrint);
    file->addSeparator();
    file->addAction(FileExit);

    QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
    actions->setObjectName("mnuActions");
    actions->addAction(ActionSearch);
    actions->addAction(ActionReplace);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName("mnuOptions");
    options->addAction(OptionsEditor);
    options->addSeparator();
    options->addAction(OptionsConfigOutList);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName("mnuHelpMenu");
    help->addAction(HelpContents);
    help->addAction(mnuCustSupport);
    help->addSeparator();
    help->addAction(HelpAbout);

    ToolBar = addToolBar(QStringLiteral("Tools"));
    ToolBar->setObjectName("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(24, 24));
    // Without this the main window's own context menu would let the user hide the tool bar.
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // A null action stands for a separator, so its name is never used; the order here is the order
    // on the bar.
    const std::pair<QAction*, const char*> buttons[] = {
        {FileSaveToFile, "btnSave"}, {FilePrint, "btnPrint"}, {nullptr, nullptr}, {ActionSearch, "btnSearch"},
        {ActionReplace, "btnReplace"}, {nullptr, nullptr}, {HelpContents, "btnHelp"}, {FileExit, "btnExit"},
    };
    for (const auto& [action, name] : buttons) {
        if (!action) {
            ToolBar->addSeparator();
            continue;
        }
        ToolBar->addAction(action);
        // The tool bar makes the button in addAction, so it can be looked up only afterwards.
        QWidget* button = ToolBar->widgetForAction(action);
        button->setObjectName(name);
        // With 24 by 24 icons this leaves at least 11 pixels of width and 10 of height around the
        // picture.
        button->setMinimumSize(35, 34);
    }
}

void TMainFrm::ShowStopControl(bool running)
{
    // A run started from the replace window is shown on that window's button; the search action
    // then keeps its look.
    if (ShowSwapRunning(running))
        return;
    // The search action is the tool button and the menu item: both show that it now stops the run.
    ActionSearch->setIcon(ToolIcon(running ? "process-stop" : "edit-find"));
    ActionSearch->setText(QString::fromUtf8(running ? "&Stop Search!" : "&Start search"));
    if (running) {
        // With no tool tip of its own a QAction offers its text, so the button's tip reads as the
        // stop caption during the run; the start hint comes back below.
        ActionSearch->setToolTip(QString());
        ActionSearch->setStatusTip(QString());
    } else {
        SetHint(ActionSearch, QString::fromUtf8(kSearchHint));
    }
}

void TMainFrm::EnableSearchControls(bool enable, bool alsoSystemMenu)
{
    QWidget* const controls[] = {btnAppendDir, btnNewDir,   cboFileSpec,    cboSearchString,
                                 cboStartDirs, chIgnoreCase, chWholeWord,   chFilenameOnly,
                                 chSubDirs,    chNoTextCheck, chRegExpr,    chSuppressLineNos};
    for (QWidget* control : controls)
        control->setEnabled(enable);
    for (QAction* action : {HelpContents, ActionReplace, FileExit})
        action->setEnabled(enable);
    // Disabling gives false whatever the last run found. On enabling, 0 matches keep both actions
    // off and 1 is enough to turn them on.
    bool haveMatches = enable && run->runResult.totalMatches > 0;
    FilePrint->setEnabled(haveMatches);
    FileSaveToFile->setEnabled(haveMatches);
    if (alsoSystemMenu) {
        // Both hints are added first and taken away only for disabling, so either call gives the
        // same flags however often it is repeated.
        Qt::WindowFlags flags = windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (!enable)
            flags &= ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        ChangeWindowFlags(this, flags);
    }
    // While the run goes on, the empty start list shows what is searched.
    if (!enable && cboStartDirs->currentText().isEmpty())
        cboStartDirs->setEditText(QStringLiteral("."));
}
