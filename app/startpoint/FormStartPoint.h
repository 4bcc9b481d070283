#pragma once
// The window that picks a directory, or one or more files of one directory, for the start list:
// the file systems ("drives") by mount point and label, the folders from the root down to the
// current one and its sub-folders, a file-spec box and the current folder's files that match it.
// A click on a folder opens it and chooses it; a click on a file chooses that file. OK with
// several files selected gives their full paths separated by ';' (as many as fit 519 bytes).

#include <string>

#include <QStringList>

#include "ui/PositionForm.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TFormStartPoint : public TPositionForm {
    Q_OBJECT
public:
    // Room for the paths of several chosen files, with the terminator the stored layout counts.
    static constexpr std::size_t kSelectionSize = 520;

    // `specList`: the file-spec history; `startPath`: the directory (or a file in it) to show first.
    TFormStartPoint(QWidget* owner, const QStringList& specList, const QString& startPath);

    const std::string& GetSelection() const { return selection; }
    bool DirectoryChosen() const { return directoryChosen; }
    int FilesTaken() const { return filesTaken; }
    // The directory shown, without a final '/' unless it is the root.
    QString CurrentDirectory() const { return currentDir; }

    void SetInitialDirectory(const QString& path);
    void FillFileSpecs(const QStringList& specList);
    void OnListBoxClick(QObject* sender, QListWidgetItem* item);
    void OnListBoxChange(QObject* sender);
    void OnFileSpecChange();
    void btnClick(QObject* sender);
    void btnHelpClick();

    QLabel* Label1;
    QComboBox* DriveComboBox;
    QLabel* Label2;
    QComboBox* cboFileSpec;
    QLabel* lblDirectories;
    QListWidget* DirectoryListBox;
    QLabel* lblFiles;
    QListWidget* FileListBox;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

public slots:
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillDrives();
    void SelectDriveOf(const QString& path);
    // Shows `path` in the folder list and its matching files in the file list.
    void SetDirectory(const QString& path);
    void FillFiles();
    // Several selected files as full paths, as many as the selection's room takes.
    void TakeSelectedFiles();

    std::string selection;
    bool directoryChosen = false;
    int filesTaken = 0;
    QString currentDir;
};

// The start list `list` with the ';'-separated paths of `selection` appended, each one that is
// not already an entry of `list`; `duplicates` counts the paths left out.
std::string AppendStartPaths(const std::string& list, const std::string& selection, int& duplicates);
