#include "main/MainForm.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "editorchoice/EditorOpening.h"
#include "main/LemmyServer.h"
#include "outlist/OutputListModel.h"
#include "outlist/OutputListView.h"
#include "platform/CharTable.h"
#include "ui/ComboHistory.h"
#include "ui/Hints.h"

namespace {

// Room for a message of 8191 characters after a kind byte, and the directory dialog's scratch.
constexpr std::size_t kWorkBufferSize = 8320;

// The window's size at a first start: the fields, the options and a list of some thirty rows.
constexpr QSize kFirstStartSize(900, 660);

// A history combo box that takes the width the fields leave.
QComboBox* NewFieldCombo(QWidget* parent, const char* name)
{
    QComboBox* combo = NewHistoryCombo(parent, name);
    combo->setMinimumContentsLength(16);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

// Gives a control its two-part hint, written here as UTF-8.
void Hint(QWidget* control, const char* hint)
{
    SetHint(control, QString::fromUtf8(hint));
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

TMainFrm::TMainFrm(const std::vector<std::string>& arguments, QWidget* parent)
    : TMinMaxForm(parent, 0, "Sifton"), workBuffer(kWorkBufferSize, '\0')
{
    setObjectName("MainFrm");
    setWindowTitle(QStringLiteral("Sifton"));
    CreateControls();
    CreateActions();
    CreateMenusAndToolBar();

    run = std::make_unique<TSearchRun>(*listModel, *this);
    textSeek = std::make_unique<TSFTextSeek>(*run);
    listModel->AttachRun(run.get(), textSeek.get());
    run->currentSeek = textSeek.get();
    historyCombos = {{{cboStartDirs, "StartDirs"}, {cboFileSpec, "FileSpec"}, {cboSearchString, "SearchString"}}};
    SetCharLocale(".ACP");

    LoadMainSettings();
    LineList->SetSuppressLineNos(chSuppressLineNos->isChecked());
    DeleteStaleEditorLibrary();
    LayoutMainWindow();
    qApp->installEventFilter(this);
    lemmyServer = std::make_unique<TLemmyServer>([this](long number) { OnLemmyCommand(number); });
    if (!ParseArguments(arguments)) {
        startedOk = false;
        close();
    }
}

TMainFrm::~TMainFrm()
{
    qApp->removeEventFilter(this);
    SaveMainSettings();
    ReleaseEditor(true);
    listModel->ClearEntries();
}

void TMainFrm::CreateControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);

    cboSearchString = NewFieldCombo(central, "cboSearchString");
    Hint(cboSearchString, "Enter search text here|Word/phrase to search for.  May contain wildcards");
    Label1 = NewLabel(central, "Label1", "S&earch text", cboSearchString);
    cboFileSpec = NewFieldCombo(central, "cboFileSpec");
    Hint(cboFileSpec,
            "Files/wildcards to search|Files/wildcards to search (if more than one, separate each with a semi-colon ';')");
    Label2 = NewLabel(central, "Label2", "File &spec(s)", cboFileSpec);
    cboStartDirs = NewFieldCombo(central, "cboStartDirs");
    Hint(cboStartDirs, "Directories/files/wildcards to search|Directories/files to search.  If more than one, "
                          "separate each with a semi-colon.  Can contain wildcards");
    Label3 = NewLabel(central, "Label3", "Search &directories/file(s):", cboStartDirs);

    btnNewDir = new QPushButton(QStringLiteral("&Browse..."), central);
    btnNewDir->setObjectName("btnNewDir");
    Hint(btnNewDir, "Select new directory/file to search|Select new directory/file to search - replaces existing list");
    btnAppendDir = new QPushButton(QStringLiteral("A&ppend..."), central);
    btnAppendDir->setObjectName("btnAppendDir");
    Hint(btnAppendDir, "Select additional directory/file to search|Select additional directory/file to search and "
                          "append it to the existing list");
    connect(btnNewDir, &QPushButton::clicked, this, [this] { btnDirClick(btnNewDir); });
    connect(btnAppendDir, &QPushButton::clicked, this, [this] { btnDirClick(btnAppendDir); });

    grpOptions = new QGroupBox(QStringLiteral("Options"), central);
    grpOptions->setObjectName("grpOptions");
    chIgnoreCase = NewCheckBox(grpOptions, "chIgnoreCase", "&Ignore case");
    Hint(chIgnoreCase, "Ignore case of search string");
    chWholeWord = NewCheckBox(grpOptions, "chWholeWord", "Whole wo&rd only");
    Hint(chWholeWord, "Ignore text embedded in other words|Ignore text embedded in other words.  Select only if it is "
                         "a whole word");
    chFilenameOnly = NewCheckBox(grpOptions, "chFilenameOnly", "Filena&me(s) only");
    Hint(chFilenameOnly, "Display filenames only|Display only names of files containing search string");
    chSubDirs = NewCheckBox(grpOptions, "chSubDirs", "Sear&ch sub-directories");
    Hint(chSubDirs, "Search all sub-directories|Recursively search all sub-directories below each starting directory");
    chNoTextCheck = NewCheckBox(grpOptions, "chNoTextCheck", "Ascii files o&nly");
    Hint(chNoTextCheck,
            "Assume source files are ascii text|Assume source files are ascii text.  Don't check for Unicode or binary");
    chRegExpr = NewCheckBox(grpOptions, "chRegExpr", "&Wildcard search");
    Hint(chRegExpr, "Wildcard (regular expression) text search|Use UNIX (GNU) regular expressions (wildcards) in the "
                       "search");
    chSuppressLineNos = NewCheckBox(grpOptions, "chSuppressLineNos", "S&uppress line no's");
    Hint(chSuppressLineNos, "Don't display line numbers in output");

    // Two rows under the fields: how text matches and which files are read, then what the list shows.
    auto* options = new QGridLayout(grpOptions);
    options->addWidget(chIgnoreCase, 0, 0);
    options->addWidget(chWholeWord, 0, 1);
    options->addWidget(chRegExpr, 0, 2);
    options->addWidget(chSubDirs, 1, 0);
    options->addWidget(chNoTextCheck, 1, 1);
    options->addWidget(chFilenameOnly, 1, 2);
    options->addWidget(chSuppressLineNos, 1, 3);
    options->setColumnStretch(4, 1);

    listModel = new TOutputListModel(this);
    LineList = new TOutputListView(central);
    LineList->setObjectName("LineList");
    LineList->setModel(listModel);
    Hint(LineList, "Displays lines containing the search string|Click any line into Clipboard.  Double-click opens "
                      "file on that line, & puts search string into Clipboard");
    lblListbox = NewLabel(central, "lblListbox", "", LineList);
    LineList->SetLabel(lblListbox);
    connect(chSuppressLineNos, &QCheckBox::toggled, this, [this](bool checked) { LineList->SetSuppressLineNos(checked); });
    connect(LineList, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OnLineListDblClick(index.row()); });

    // The fields run the whole width, the start list's label and buttons right above it; the
    // options follow, then the list.
    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(cboSearchString, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(cboFileSpec, 1, 1);
    auto* browse = new QHBoxLayout;
    browse->addWidget(btnNewDir);
    browse->addWidget(btnAppendDir);
    browse->addStretch(1);
    fields->addWidget(Label3, 2, 0);
    fields->addLayout(browse, 2, 1);
    fields->setColumnStretch(1, 1);

    auto* page = new QVBoxLayout(central);
    page->addLayout(fields);
    page->addWidget(cboStartDirs);
    page->addWidget(grpOptions);
    page->addWidget(lblListbox);
    page->addWidget(LineList, 1);

    setTabOrder(cboSearchString, cboFileSpec);
    setTabOrder(cboFileSpec, cboStartDirs);
    setTabOrder(cboStartDirs, btnNewDir);
    setTabOrder(btnNewDir, btnAppendDir);
    setTabOrder(btnAppendDir, chIgnoreCase);
    setTabOrder(chIgnoreCase, chWholeWord);
    setTabOrder(chWholeWord, chRegExpr);
    setTabOrder(chRegExpr, chSubDirs);
    setTabOrder(chSubDirs, chNoTextCheck);
    setTabOrder(chNoTextCheck, chFilenameOnly);
    setTabOrder(chFilenameOnly, chSuppressLineNos);
    setTabOrder(chSuppressLineNos, LineList);

    connect(cboSearchString, qOverload<int>(&QComboBox::activated), this, [this] { OnCboSearchStringClick(); });
}

void TMainFrm::LayoutMainWindow()
{
    // The list asks for room for ten rows of its font; the layouts give the rest of the
    // minimum size.
    resize(kFirstStartSize.expandedTo(minimumSizeHint()));
}

void TMainFrm::setVisible(bool visible)
{
    // Without a kept placement the base limits the window to a 640 by 480 screen, which leaves
    // the list a handful of rows on today's screens. A first start takes the laid-out size
    // instead, as far as the screen has room for it.
    if (visible && !Placement()) {
        RestorePlacement();
        if (!Placement()->Loaded() && !isMaximized() && !isMinimized()) {
            const QRect room = screen()->availableGeometry();
            const QSize size = kFirstStartSize.boundedTo(room.size() * 9 / 10).expandedTo(minimumSizeHint());
            // The whole window, title bar included, on the screen.
            QRect frame = FrameRect();
            frame.setSize(frame.size() - QWidget::size() + size);
            PlaceFrame(frame);
        }
    }
    TMinMaxForm::setVisible(visible);
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    // Closing while a run goes on stops the run first; the window closes when it has ended.
    if (run->Running()) {
        closeAfterRun = true;
        run->RequestStop();
        event->ignore();
        return;
    }
    if (!CanCloseEditor()) {
        event->ignore();
        return;
    }
    event->accept();
}
