/*
 * Builds and runs a dialog that walks the file system and hands back one directory, one file or
 * several files as a byte string. Folder navigation goes through SetDirectory, which stores
 * currentDir, selects the matching drive, rebuilds the folder list and then refilters the files.
 * Clicks pass from OnListBoxClick to OnListBoxChange, which records the choice in selection and
 * directoryChosen; btnClick later reads both to decide whether to accept. An empty selection means
 * that nothing is chosen yet, or that the dialog was cancelled. The free function at the end
 * merges such a result into a ';'-separated list.
 */
#include "startpoint/FormStartPoint.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>

#include "common/ErrorReport.h"
#include "help/Htmlhlp.h"
#include "walk/Token.h"
#include "platform/WildcardMatch.h"
#include "ui/FormButton.h"
#include "ui/Hints.h"
#include "ui/CaptionFit.h"

namespace {

constexpr int kItemHeight = 16;
// Folder items keep their full path under this role, because their visible text is indented and
// holds only the last part of the path.
constexpr int kPathRole = Qt::UserRole;

// The buddy gets the keyboard focus when the caption's '&' letter is pressed with Alt, so the
// target widget must exist before its label is made.
QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

QListWidget* NewList(QWidget* parent, const char* name, const char* hint)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // Lets the view measure one item and reuse the result, which holds because the items of a list
    // are given the same height.
    list->setUniformItemSizes(true);
    list->setIconSize(QSize(kItemHeight - 2, kItemHeight - 2));
    list->setMinimumSize(230, 16 * kItemHeight);
    SetHint(list, QString::fromUtf8(hint));
    return list;
}

bool IsDirectory(const QString& path)
{
    // QFileInfo follows symbolic links, so a link to a directory counts as a directory.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// The mount point of the file system that holds the current folder.
QString CurrentDriveRoot()
{
    QString root = QStorageInfo(QDir::currentPath()).rootPath();
    return root.isEmpty() ? QStringLiteral("/") : root;
}

// The root already ends in '/', so "/" and "usr" give "/usr", while "/usr" and "lib" give
// "/usr/lib".
QString ChildPath(const QString& folder, const QString& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

// The order at the end matters: the start folder is shown while the spec box is still empty, so no
// file matches yet, and FillFileSpecs then lists the files once the masks are there.
TFormStartPoint::TFormStartPoint(QWidget* owner, const QStringList& specList, const QString& startPath)
    : TPositionForm(owner, "DirSelectForm")
{
    setObjectName(QStringLiteral("FormStartPoint"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    // The desktop's sans font at the dialog's own pixel height.
    QFont dialogFont = font();
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    QWidget* body = Body();

    DriveComboBox = new QComboBox(body);
    DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    SetHint(DriveComboBox, QStringLiteral("Select drive"));
    Label1 = NewLabel(body, "Label1", "&Drive:", DriveComboBox);
    cboFileSpec = new QComboBox(body);
    cboFileSpec->setObjectName(QStringLiteral("cboFileSpec"));
    cboFileSpec->setEditable(true);
    cboFileSpec->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer the box leaves a half-typed mask as typed; an inline completion would
    // change the text and filter the files by a mask the user did not enter.
    cboFileSpec->setCompleter(nullptr);
    SetHint(cboFileSpec, QStringLiteral("Select file type(s) to display in the files listbox"));
    Label2 = NewLabel(body, "Label2", "File &Spec(s):", cboFileSpec);
    DirectoryListBox = NewList(body, "DirectoryListBox", "Click to select a directory to search");
    lblDirectories = NewLabel(body, "lblDirectories", "F&olders in this drive:", DirectoryListBox);
    FileListBox = NewList(body, "FileListBox",
                          "Click to select file(s) to search|Click to select file(s) to search - can select multiple "
                          "files");
    FileListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lblFiles = NewLabel(body, "lblFiles", "&Files in this folder that match the file spec:", FileListBox);
    btnOK = NewFormButton(body, "btnOK", "&OK", "Confirm selection and quit");
    btnOK->setDefault(true);
    btnCancel = NewFormButton(body, "btnCancel", "&Cancel", "Abort selection and quit");
    btnHelp = NewFormButton(body, "btnHelp", "&Help", nullptr);

    auto* grid = new QGridLayout(body);
    auto* drive = new QHBoxLayout;
    drive->addWidget(Label1);
    drive->addWidget(DriveComboBox, 1);
    auto* spec = new QHBoxLayout;
    spec->addWidget(Label2);
    spec->addWidget(cboFileSpec, 1);
    grid->addLayout(drive, 0, 0);
    grid->addLayout(spec, 0, 1);
    grid->addWidget(lblDirectories, 1, 0);
    grid->addWidget(lblFiles, 1, 1);
    grid->addWidget(DirectoryListBox, 2, 0);
    grid->addWidget(FileListBox, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {btnOK, btnCancel, btnHelp})
        buttons->addWidget(button);
    grid->addLayout(buttons, 3, 0, 1, 2);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The activated signal comes from a user's pick, not from setCurrentIndex. SelectDriveOf can
    // therefore move the box from inside SetDirectory without starting another directory change.
    connect(DriveComboBox, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        SetDirectory(DriveComboBox->itemData(index).toString());
        OnListBoxChange(DirectoryListBox);
    });
    connect(cboFileSpec, &QComboBox::currentTextChanged, this, [this] { OnFileSpecChange(); });
    connect(DirectoryListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnListBoxClick(DirectoryListBox, item); });
    connect(DirectoryListBox, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { OnListBoxClick(DirectoryListBox, item); });
    connect(FileListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnListBoxClick(FileListBox, item); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnClick(btnOK); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnClick(btnCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    setWindowTitle(QStringLiteral("Select a file or directory to search"));
    FitCaption(this);
    FillDrives();
    directoryChosen = false;
    SetInitialDirectory(startPath);
    FillFileSpecs(specList);
    // The start folder is shown but not yet chosen; btnClick depends on this empty string to fall
    // back to what is highlighted.
    selection.clear();
}

void TFormStartPoint::FillDrives()
{
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const QStorageInfo& volume : volumes) {
        // Skips file systems that cannot be used now, such as a drive without a medium.
        if (!volume.isValid() || !volume.isReady())
            continue;
        QString text = volume.rootPath();
        if (!volume.name().isEmpty())
            text += QStringLiteral(" [%1]").arg(volume.name());
        // The item data is the bare mount point, without the label shown in brackets, so that
        // SelectDriveOf can find it with findData.
        DriveComboBox->addItem(icon, text, volume.rootPath());
    }
}

// Leaves the box as it is when no file system can be determined for the path. A mount point
// missing from the box, for instance one mounted after FillDrives ran, is added at the end.
void TFormStartPoint::SelectDriveOf(const QString& path)
{
    QString root = QStorageInfo(path).rootPath();
    if (root.isEmpty())
        return;
    int index = DriveComboBox->findData(root);
    if (index < 0) {
        DriveComboBox->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), root, root);
        index = DriveComboBox->count() - 1;
    }
    DriveComboBox->setCurrentIndex(index);
}

void TFormStartPoint::SetInitialDirectory(const QString& start)
{
    QString path = start;
    // A final separator goes, unless it is the root itself.
    if (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\')) && path[path.size() - 2] != ':')
        path.chop(1);
    if (!IsDirectory(path)) {
        // Goes up one level, so that a file shows its folder: "/src/a.txt" has its last separator
        // at 4 and becomes "/src", and "/a.txt" has it at 0 and becomes "/". A bare "a.txt" has
        // none and stays unchanged. Whatever is still no directory gives way to the root of the
        // current drive.
        int cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
        if (cut > 0)
            path.truncate(cut);
        else if (cut == 0)
            path = QStringLiteral("/");
        if (!IsDirectory(path))
            path = CurrentDriveRoot();
    }
    SetDirectory(path);
}

void TFormStartPoint::SetDirectory(const QString& path)
{
    // Makes a relative path absolute and removes "." and ".." parts, doubled separators and a
    // final one. The split into parts below and ChildPath rely on this form.
    currentDir = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    SelectDriveOf(currentDir);
    DirectoryListBox->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The folders from the root down to the current one, each indented below its parent, then
    // the current one's sub-folders.
    QStringList parts = currentDir.split('/', Qt::SkipEmptyParts);
    QString folder = QStringLiteral("/");
    auto addItem = [this](const QIcon& icon, const QString& name, const QString& full, int depth) {
        auto* item = new QListWidgetItem(icon, QString(depth * 3, ' ') + name, DirectoryListBox);
        item->setData(kPathRole, full);
        item->setSizeHint(QSize(0, std::max(kItemHeight, DirectoryListBox->fontMetrics().height() + 2)));
        return item;
    };
    QListWidgetItem* current = addItem(open, folder, folder, 0);
    int depth = 0;
    for (const QString& part : parts) {
        folder = ChildPath(folder, part);
        current = addItem(open, part, folder, ++depth);
    }
    QDir dir(currentDir);
    // Hidden folders are left out, as the filter does not ask for them.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        addItem(closed, name, ChildPath(currentDir, name), depth + 1);
    // Highlights the open folder, not the last sub-folder added. This is no choice by itself, as
    // only clicks and activations of the list are connected.
    DirectoryListBox->setCurrentItem(current);
    FillFiles();
}

void TFormStartPoint::FillFileSpecs(const QStringList& specList)
{
    // Clearing and filling the box changes its text, and each change would read the folder again
    // through OnFileSpecChange. With the signals blocked, the one FillFiles at the end does the
    // work.
    cboFileSpec->blockSignals(true);
    cboFileSpec->clear();
    cboFileSpec->addItems(specList);
    // Guarantees at least one entry, so index 0 exists even for an empty history.
    if (!specList.contains(QStringLiteral("*.*")))
        cboFileSpec->addItem(QStringLiteral("*.*"));
    cboFileSpec->setCurrentIndex(0);
    cboFileSpec->blockSignals(false);
    FillFiles();
}

// Rebuilds the file list from currentDir and the text of the spec box, so both must be up to date
// before the call.
void TFormStartPoint::FillFiles()
{
    FileListBox->clear();
    TToken specs(';');
    const QByteArray maskBytes = cboFileSpec->currentText().toLocal8Bit();
    specs.SetSource(maskBytes.constData());
    std::vector<std::string> masks;
    // Empty pieces add no mask. If no mask remains, any_of below is false for every file and the
    // list stays empty.
    while (const char* spec = specs.getToken())
        if (*spec)
            masks.emplace_back(spec);
    QFileIconProvider icons;
    const QDir dir(currentDir);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QByteArray name = file.fileName().toLocal8Bit();
        // One matching mask is enough, so a file that fits both "*.c" and "a*" is still listed
        // once.
        bool matches = std::any_of(masks.begin(), masks.end(), [&](const std::string& mask) {
            return WildcardMatch(mask, std::string_view(name.constData(), std::size_t(name.size())));
        });
        if (!matches)
            continue;
        auto* item = new QListWidgetItem(icons.icon(file), file.fileName(), FileListBox);
        item->setSizeHint(QSize(0, std::max(kItemHeight, FileListBox->fontMetrics().height() + 2)));
    }
}

void TFormStartPoint::OnFileSpecChange()
{
    FillFiles();
}

void TFormStartPoint::OnListBoxClick(QObject* sender, QListWidgetItem* item)
{
    if (sender == DirectoryListBox) {
        FileListBox->clearSelection();
        if (item)
            SetDirectory(item->data(kPathRole).toString());
        OnListBoxChange(DirectoryListBox);
    } else {
        // Takes the highlight off the folders, so that only one of the two lists shows a choice.
        DirectoryListBox->clearSelection();
        DirectoryListBox->setCurrentItem(nullptr);
        OnListBoxChange(FileListBox);
    }
}

// Turns the state of one list into the recorded choice. For folders it reads currentDir, so
// SetDirectory must have run first; for files it uses the current item and keeps the earlier
// choice if there is none.
void TFormStartPoint::OnListBoxChange(QObject* sender)
{
    QString chosen;
    if (sender == DirectoryListBox) {
        chosen = currentDir;
        directoryChosen = true;
    } else {
        const QListWidgetItem* item = FileListBox->currentItem();
        if (!item)
            return;
        chosen = ChildPath(currentDir, item->text());
        directoryChosen = false;
    }
    // Both values go in with one arg call, so a path that itself contains "%1" or "%2" is not
    // expanded again.
    setWindowTitle(QStringLiteral("Selected %1: %2")
                       .arg(directoryChosen ? QStringLiteral("directory") : QStringLiteral("file"), chosen));
    selection = chosen.toLocal8Bit().toStdString();
}

// Cancel closes at once. OK first fills an empty selection from the highlights, and if that yields
// nothing it reports an error and leaves the dialog open.
void TFormStartPoint::btnClick(QObject* sender)
{
    if (sender == btnCancel) {
        reject();
        return;
    }
    if (selection.empty()) {
        // Nothing clicked yet: OK takes what is highlighted, the selected files or else the
        // folder the dialog shows.
        if (!FileListBox->selectedItems().isEmpty())
            OnListBoxChange(FileListBox);
        else if (DirectoryListBox->currentItem())
            OnListBoxChange(DirectoryListBox);
    }
    if (selection.empty()) {
        ReportError("Please select a file or directory");
        return;
    }
    if (!directoryChosen) {
        const int selected = int(FileListBox->selectedItems().size());
        // A file was chosen but none is selected any more, for instance after Ctrl+click took the
        // mark off; OK then ends like Cancel.
        if (selected == 0) {
            reject();
            return;
        }
        if (selected > 1)
            TakeSelectedFiles();
    }
    accept();
}

// Replaces the single path stored by the last click with the joined paths, in list order and not
// in the order of the clicks.
void TFormStartPoint::TakeSelectedFiles()
{
    const int selected = int(FileListBox->selectedItems().size());
    // One of the 520 bytes is kept for the terminator. Lengths are counted in encoded bytes, so a
    // non-ASCII name can take more room than it has characters.
    const std::size_t room = kSelectionSize - 1;
    std::string folder = currentDir.toLocal8Bit().toStdString();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::string taken;
    filesTaken = 0;
    for (int row = 0; row < FileListBox->count(); ++row) {
        const QListWidgetItem* item = FileListBox->item(row);
        if (!item->isSelected())
            continue;
        const std::string name = item->text().toLocal8Bit().toStdString();
        // The length before the name is added: with folder "/src/" (5) and names of 3 bytes, the
        // first path ends at 8, and the second starts from 8 + 1 + 5 = 14 and ends at 17.
        const std::size_t head = taken.size() + (taken.empty() ? 0 : 1) + folder.size();
        if (head > room || head + name.size() > room) {
            // Stops at the first path that does not fit, even if a shorter one follows. With 5
            // files selected and 3 taken, it reports 3 retrieved and 2 remaining, and those 3 stay
            // in the selection.
            ReportError("Not enough room for all the selected file paths. %d have been retrieved (%d remaining). "
                        "Please try again for the others",
                        filesTaken, selected - filesTaken);
            break;
        }
        if (!taken.empty())
            taken += ';';
        taken += folder + name;
        ++filesTaken;
    }
    selection = taken;
}

// Clears the result before the dialog closes, so a caller that reads GetSelection after a cancel
// gets an empty string.
void TFormStartPoint::reject()
{
    filesTaken = 0;
    selection.clear();
    TPositionForm::reject();
}

void TFormStartPoint::btnHelpClick()
{
    ShowHelpTopic(this, "Directory/file selection window", "Find_directory_and_file_window.htm");
}

bool TFormStartPoint::event(QEvent* event)
{
    // Puts the general caption back when the window becomes active again. Only the caption
    // changes; the recorded choice stays.
    if (event->type() == QEvent::WindowActivate)
        setWindowTitle(QStringLiteral("Select a file or directory to search"));
    return TPositionForm::event(event);
}

void TFormStartPoint::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        btnHelpClick();
        return;
    }
    // Esc acts as the Cancel button.
    TPositionForm::keyPressEvent(event);
}

// Example: list "/a;/b" and selection "/b;/c" give "/a;/b;/c" with duplicates 1. Existing entries
// keep their text and order, and new paths follow in the order of the selection.
std::string AppendStartPaths(const std::string& list, const std::string& selection, int& duplicates)
{
    std::vector<std::string> entries;
    TToken existing(';');
    existing.SetSource(list.c_str());
    while (const char* entry = existing.getToken())
        entries.emplace_back(entry);
    std::string result = list;
    // An empty list gets no separator, so the result does not begin with ';'.
    if (!result.empty() && result.back() != ';')
        result += ';';
    // Starts from zero on each call, so counts from earlier calls do not add up.
    duplicates = 0;
    TToken chosen(';');
    chosen.SetSource(selection.c_str());
    while (const char* path = chosen.getToken()) {
        if (!*path)
            continue;
        // File names tell case apart here: only the very same path is a duplicate.
        if (std::find(entries.begin(), entries.end(), path) != entries.end()) {
            ++duplicates;
            continue;
        }
        result += path;
        result += ';';
    }
    // Every appended path brings its own ';', so the last one is dropped. This also trims a list
    // that ended in ';' when nothing was added: "/a;" comes back as "/a".
    if (!result.empty() && result.back() == ';')
        result.pop_back();
    return result;
}
