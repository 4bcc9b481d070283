/*
 * Builds the editor window around one text widget and routes its commands. The constructor makes
 * the widget and its document first, then the actions, then the menus and tool bar that share
 * them, and finally connects the signals that keep the actions and the status line current. The
 * document's modified flag leads: UpdateStatusLine notices a change and SetModifiedState passes it
 * on to Save. Undo is a toggle held in lastActionWasUndo, which text changes reset. Event handlers
 * check the file's date on activation, ask about saving on close, and keep undo keys from the
 * widget.
 */
#include "EditorForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

#include "EditorIcons.h"
#include "EditorTextLayout.h"
#include "FindRepl.h"
#include "ui/Hints.h"

namespace {

constexpr const char* kProductName = "Sifton";

QAction* MakeAction(QObject* parent, const char* name, const QString& caption, const QString& hint,
                    const QKeySequence& shortcut = {})
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    SetHint(action, hint);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

}  // namespace

TfrmEdit::TfrmEdit(QWidget* owner, const char* settingsKey)
    : TMinMaxForm(owner, 0, settingsKey), settingsKey(settingsKey)
{
    setObjectName("frmEdit");
    if (owner)
        setWindowFlag(Qt::Window);
    RichEdit = new QPlainTextEdit(this);
    RichEdit->setObjectName("RichEdit");
    auto* document = new QTextDocument(RichEdit);
    // QPlainTextEdit needs a document whose layout derives from QPlainTextDocumentLayout, so the
    // layout is set before the document is handed over. The document is a child of RichEdit and is
    // deleted with it.
    document->setDocumentLayout(new EditorTextLayout(document));
    RichEdit->setDocument(document);
    RichEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit->setTabChangesFocus(false);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font = QApplication::font();
    font.setPixelSize(15);
    RichEdit->setFont(font);
    // The selection stays visible while another window has the focus.
    QPalette palette = RichEdit->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    RichEdit->setPalette(palette);
    setCentralWidget(RichEdit);
    // Mouse events of a scroll area go to its viewport and key events to the widget itself, so
    // eventFilter has to watch both.
    RichEdit->viewport()->installEventFilter(this);
    RichEdit->installEventFilter(this);
    // Without tracking, moves arrive only while a button is down, and eventFilter could not clear
    // status text 0 when the pointer merely passes over.
    RichEdit->viewport()->setMouseTracking(true);

    // The order matters: the menus and the tool bar take the action pointers that CreateActions
    // fills in.
    CreateActions();
    CreateMenus();
    CreateToolBar();

    searchStartMark = QTextCursor(RichEdit->document());
    TitlePrefix = QString::asprintf("%s text editor:  ", kProductName);
    SetFileTitle(QString(), 0);
    resize(640, 480);

    connect(RichEdit, &QPlainTextEdit::cursorPositionChanged, this, &TfrmEdit::UpdateStatusLine);
    connect(RichEdit, &QPlainTextEdit::selectionChanged, this, &TfrmEdit::UpdateStatusLine);
    connect(RichEdit, &QPlainTextEdit::modificationChanged, this, &TfrmEdit::UpdateStatusLine);
    // Typing or pasting ends the undo toggle, so the next undo is a real one again and not a redo.
    connect(RichEdit, &QPlainTextEdit::textChanged, this, [this] { lastActionWasUndo = false; });
    connect(RichEdit, &QPlainTextEdit::copyAvailable, this, [this](bool available) {
        EditCopy->setEnabled(available);
        EditCut->setEnabled(available && !RichEdit->isReadOnly());
    });
    auto updateUndo = [this] {
        QTextDocument* document = RichEdit->document();
        // Redo counts as well because the same action takes an undo back: once the only edit is
        // undone, nothing is left to undo, yet the action must stay usable.
        EditUndo->setEnabled(!RichEdit->isReadOnly() && (document->isUndoAvailable() || document->isRedoAvailable()));
    };
    connect(RichEdit, &QPlainTextEdit::undoAvailable, this, updateUndo);
    connect(RichEdit, &QPlainTextEdit::redoAvailable, this, updateUndo);
    auto updatePaste = [this] {
        const QClipboard* clipboard = QApplication::clipboard();
        EditPaste->setEnabled(!RichEdit->isReadOnly() && clipboard && !clipboard->text().isEmpty());
    };
    if (QClipboard* clipboard = QApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, updatePaste);
    updatePaste();
    EditCut->setEnabled(false);
    EditCopy->setEnabled(false);
    EditUndo->setEnabled(false);
    SetModifiedState(false);
}

TfrmEdit::~TfrmEdit()
{
    // The child widgets are deleted later, in the base class destructor, so they still exist while
    // the settings are saved.
    SaveSettings();
}

void TfrmEdit::CreateActions()
{
    FileNew = MakeAction(this, "FileNew", "&New", "Create new file", QKeySequence("Ctrl+N"));
    FileOpen = MakeAction(this, "FileOpen", "&Open", "Open file", QKeySequence("Ctrl+O"));
    FileSave = MakeAction(this, "FileSave", "&Save", "Save file", QKeySequence("Ctrl+S"));
    FileSaveAs = MakeAction(this, "FileSaveAs", "Save &As", "Save file as");
    FilePrint = MakeAction(this, "FilePrint", "Print...", "Print", QKeySequence("Ctrl+P"));
    FileExit = MakeAction(this, "FileExit", "E&xit", "Exit the built-in editor", QKeySequence("Alt+X"));
    EditUndo = MakeAction(this, "EditUndo", "&Undo", "Undo last action|Undo last action - click again to Redo",
                          QKeySequence("Ctrl+Z"));
    EditCut = MakeAction(this, "EditCut", "Cu&t", "Cut", QKeySequence("Ctrl+X"));
    EditCopy = MakeAction(this, "EditCopy", "&Copy", "Copy", QKeySequence("Ctrl+C"));
    EditPaste = MakeAction(this, "EditPaste", "&Paste", "Paste", QKeySequence("Ctrl+V"));
    EditSelectAll = MakeAction(this, "EditSelectAll", "Select &All", "Select entire file", QKeySequence("Ctrl+A"));
    EditFind = MakeAction(this, "EditFind", "Find...", "Find text", QKeySequence("Ctrl+F"));
    EditReplace = MakeAction(this, "EditReplace", "Replace...", "Find and replace text", QKeySequence("Ctrl+H"));
    EditFindNext = MakeAction(this, "EditFindNext", "Find &next", "Find next|Find next instance of search string",
                              QKeySequence("F3"));
    EditGoto = MakeAction(this, "EditGoto", "Go to...", "Go to line number", QKeySequence("Ctrl+G"));
    FormatWordWrap = MakeAction(this, "FormatWordWrap", "&Word wrap",
                                "Word wrap|Word wrap - let long lines overflow onto next line");
    FormatWordWrap->setCheckable(true);
    FormatFont = MakeAction(this, "FormatFont", "&Font...", "Select a font for editing");
    HelpContents = MakeAction(this, "HelpContents", "&Contents", "Help|Display help", QKeySequence("F1"));
    HelpAbout = MakeAction(this, "HelpAbout", "&About...", "About this editor");

    connect(FileNew, &QAction::triggered, this, &TfrmEdit::NewDocument);
    connect(FileOpen, &QAction::triggered, this, &TfrmEdit::FileOpenExecute);
    connect(FileSave, &QAction::triggered, this, &TfrmEdit::FileSaveExecute);
    connect(FileSaveAs, &QAction::triggered, this, &TfrmEdit::FileSaveAsExecute);
    connect(FilePrint, &QAction::triggered, this, &TfrmEdit::FilePrintExecute);
    connect(FileExit, &QAction::triggered, this, &QWidget::close);
    connect(EditUndo, &QAction::triggered, this, &TfrmEdit::EditUndoExecute);
    connect(EditCut, &QAction::triggered, this, [this] { RichEdit->cut(); });
    connect(EditCopy, &QAction::triggered, this, [this] { RichEdit->copy(); });
    connect(EditPaste, &QAction::triggered, this, [this] { RichEdit->paste(); });
    connect(EditSelectAll, &QAction::triggered, this, [this] { RichEdit->selectAll(); });
    connect(EditFind, &QAction::triggered, this, [this] { EditFindExecute(true); });
    connect(EditReplace, &QAction::triggered, this, [this] { EditFindExecute(false); });
    connect(EditFindNext, &QAction::triggered, this, &TfrmEdit::EditFindNextExecute);
    connect(EditGoto, &QAction::triggered, this, &TfrmEdit::EditGotoExecute);
    // triggered comes from the user's choice and not from setChecked, so ApplyWordWrap can set the
    // check mark without being called again.
    connect(FormatWordWrap, &QAction::triggered, this, [this](bool checked) { ApplyWordWrap(checked); });
    connect(FormatFont, &QAction::triggered, this, &TfrmEdit::FormatFontExecute);
    connect(HelpContents, &QAction::triggered, this, &TfrmEdit::HelpContentsExecute);
    connect(HelpAbout, &QAction::triggered, this, &TfrmEdit::HelpAboutExecute);
}

void TfrmEdit::CreateMenus()
{
    FileMenu = menuBar()->addMenu("&File");
    FileMenu->setObjectName("FileMenu");
    FileMenu->addActions({FileNew, FileOpen, FileSave, FileSaveAs});
    FileMenu->addSeparator();
    FileMenu->addAction(FilePrint);
    FileMenu->addSeparator();
    // The seven entries are made once and stay hidden until UpdateMruMenu has paths for them.
    for (int i = 0; i < 7; ++i) {
        MruItems[i] = FileMenu->addAction(QString());
        MruItems[i]->setObjectName(QString("MRU%1").arg(i + 1));
        MruItems[i]->setVisible(false);
        // Only the index is captured. The path is looked up when the entry is chosen, so it
        // follows the list as LoadFile reorders it, and the size check covers an entry without a
        // path.
        connect(MruItems[i], &QAction::triggered, this, [this, i] {
            if (i < MruList.size())
                LoadFile(MruList.at(i), true, 0);
        });
    }
    MRUSeparator = FileMenu->addSeparator();
    MRUSeparator->setObjectName("MRUSeparator");
    MRUSeparator->setVisible(false);
    FileMenu->addAction(FileExit);
    connect(FileMenu, &QMenu::aboutToShow, this, &TfrmEdit::UpdateMruMenu);

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(EditUndo);
    edit->addSeparator();
    edit->addActions({EditCut, EditCopy, EditPaste, EditSelectAll});
    edit->addSeparator();
    edit->addActions({EditFind, EditReplace, EditFindNext, EditGoto});
    // The text's own context menu offers the same edit actions, so that undo behaves alike
    // wherever it is chosen.
    RichEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position comes in viewport coordinates, hence the mapping through the
    // viewport. The menu lives only during this call; the actions belong to the window and outlast
    // it.
    connect(RichEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu menu(RichEdit);
        menu.addAction(EditUndo);
        menu.addSeparator();
        menu.addActions({EditCut, EditCopy, EditPaste});
        menu.addSeparator();
        menu.addAction(EditSelectAll);
        menu.exec(RichEdit->viewport()->mapToGlobal(position));
    });

    QMenu* format = menuBar()->addMenu("F&ormat");
    format->addActions({FormatWordWrap, FormatFont});

    QMenu* help = menuBar()->addMenu("&Help");
    help->addActions({HelpContents, HelpAbout});
}

void TfrmEdit::CreateToolBar()
{
    ToolBar = addToolBar("Tools");
    ToolBar->setObjectName("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setIconSize(QSize(20, 20));
    const QStyle* s = style();
    auto add = [&](QAction* action, EditorIcon icon) {
        action->setIcon(EditorIconOf(icon, s));
        ToolBar->addAction(action);
    };
    add(FileNew, EditorIcon::New);
    add(FileOpen, EditorIcon::Open);
    add(FileSave, EditorIcon::Save);
    add(FilePrint, EditorIcon::Print);
    ToolBar->addSeparator();
    add(EditCut, EditorIcon::Cut);
    add(EditCopy, EditorIcon::Copy);
    add(EditPaste, EditorIcon::Paste);
    ToolBar->addSeparator();
    add(EditUndo, EditorIcon::Undo);
    ToolBar->addSeparator();
    add(EditFind, EditorIcon::Find);
    add(EditReplace, EditorIcon::Replace);
    add(EditFindNext, EditorIcon::FindNext);
    ToolBar->addSeparator();
    add(EditGoto, EditorIcon::Goto);
    add(FormatFont, EditorIcon::Font);
    add(FormatWordWrap, EditorIcon::WordWrap);
    add(HelpContents, EditorIcon::Help);
    add(FileExit, EditorIcon::Exit);
    // These texts go to the button alone, while the action and its menu entry keep their own. If
    // the action has no tool button, the cast gives null.
    if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(EditFindNext))) {
        button->setToolTip("Find next instance of search string");
        button->setStatusTip(QString());
    }
}

// Sets FileName and the title together; DocFormat is left to the caller. An empty name means an
// untitled document, and the literal has to match kUntitled, which saving compares with. A format
// of 0 or plain ASCII adds no suffix.
void TfrmEdit::SetFileTitle(const QString& name, TextFormat format)
{
    FileName = name.isEmpty() ? QStringLiteral("Untitled.txt") : name;
    QString suffix;
    if (format != 0 && format != tf::Ascii) {
        char text[kFormatTextSize];
        suffix = QString(" (%1)").arg(QString::fromLatin1(DescribeFormat(format, text)));
    }
    setWindowTitle(TitlePrefix + FileName + suffix);
}

// A changed flag makes setModified emit modificationChanged, which runs UpdateStatusLine, and that
// calls back here because ModifiedShown is still old. Going from true to false, the inner call
// finds the document already false, so no second signal comes; it sets ModifiedShown and the outer
// call finishes. The recursion therefore stops after one level.
void TfrmEdit::SetModifiedState(bool modified)
{
    FileSave->setEnabled(modified);
    RichEdit->document()->setModified(modified);
    ModifiedShown = modified;
}

void TfrmEdit::UpdateStatusLine()
{
    const QTextCursor cursor = RichEdit->textCursor();
    const bool modified = RichEdit->document()->isModified();
    QString text = QString::asprintf("Line %d (of %d), column %d  ", cursor.blockNumber() + 1,
                                     RichEdit->document()->blockCount(), cursor.positionInBlock() + 1);
    if (modified)
        text += "(Modified)  ";
    SetStatusText(text, 1);
    if (ModifiedShown != modified)
        SetModifiedState(modified);
}

void TfrmEdit::ApplyWordWrap(bool wrap)
{
    RichEdit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    RichEdit->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Keeps the check mark right when wrapping is set by code and not through the action.
    FormatWordWrap->setChecked(wrap);
}

void TfrmEdit::UpdateMruMenu()
{
    // Until a file is recorded, the entries and their separator keep the hidden state CreateMenus
    // gave them.
    if (MruList.isEmpty())
        return;
    MRUSeparator->setVisible(true);
    // The bound of 7 is the number of entries CreateMenus made. With two paths in the list, the
    // first two entries are shown and the others hidden.
    for (int i = 0; i < MruCapacity && i < 7; ++i) {
        MruItems[i]->setVisible(i < MruList.size());
        if (i < MruList.size())
            MruItems[i]->setText(MruList.at(i));
    }
}

// Undo and redo alternate when this is called repeatedly: after typing a letter, the first call
// removes it, the second brings it back and the third removes it again.
void TfrmEdit::EditUndoExecute()
{
    QTextDocument* document = RichEdit->document();
    // A second undo in a row takes the undone step back.
    if (lastActionWasUndo && document->isRedoAvailable()) {
        RichEdit->redo();
        lastActionWasUndo = false;
    } else {
        RichEdit->undo();
        // Set after undo(), because the textChanged signal that undo() causes clears the flag.
        lastActionWasUndo = true;
    }
}

void TfrmEdit::HelpContentsExecute()
{
    if (HelpCallback)
        HelpCallback(this, "The built-in editor window", "BltinEd\\The_built-in_editor_window.htm");
}

bool TfrmEdit::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // The base class handles the activation first, since CheckFileDate may open a message box
        // and reload the document before it returns.
        bool handled = TMinMaxForm::event(event);
        CheckFileDate();
        return handled;
    }
    return TMinMaxForm::event(event);
}

void TfrmEdit::closeEvent(QCloseEvent* event)
{
    // False means Cancel or a failed save; ignoring the event then keeps the window and its text.
    if (!QuerySave(false)) {
        event->ignore();
        return;
    }
    if (frmFindReplace)
        frmFindReplace->hide();
    event->accept();
}

void TfrmEdit::showEvent(QShowEvent* event)
{
    everShown = true;
    // Settings not loaded yet are loaded before the base class handles the show event, not in the
    // constructor.
    if (!SettingsLoaded)
        LoadSettings();
    TMinMaxForm::showEvent(event);
}

bool TfrmEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RichEdit->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            UpdateStatusLine();
        else if (event->type() == QEvent::MouseMove && !StatusText(0).isEmpty())
            SetStatusText(QString(), 0);
    }
    if (watched == RichEdit && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // The edit control's own undo keys would walk its whole history; here undo is the one
        // action of the menu and the tool bar. Left unclaimed, Ctrl+Z reaches that action's
        // shortcut; the redo keys take back an undo, as a second undo does.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo))
            return true;
        if (key->matches(QKeySequence::Redo)) {
            // One key stroke can arrive first as ShortcutOverride and then as KeyPress. Only the
            // press acts, so the toggle runs once; if the last action was no undo, the key is
            // swallowed without effect.
            if (event->type() == QEvent::KeyPress && lastActionWasUndo && EditUndo->isEnabled())
                EditUndoExecute();
            return true;
        }
    }
    return TMinMaxForm::eventFilter(watched, event);
}
