#pragma once
// The built-in editor's window: one document in a plain-text widget, with its file's format,
// the file actions, search and replace, go to line, font, word wrap, printing and the
// recent-file list. Settings live under the settings key given at construction.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextCursor>

#include <cstdint>
#include <string>

#include "EditorContract.h"
#include "text/TextFormat.h"
#include "ui/MinMaxForm.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class TfrmFindReplace;

// How a search was started.
enum SearchMode { smFirstMatch = 0, smFindNext = 1, smDialogFind = 2, smReplace = 3, smReplaceAll = 4 };

class TfrmEdit : public TMinMaxForm {
    Q_OBJECT

public:
    TfrmEdit(QWidget* owner, const char* settingsKey);
    ~TfrmEdit() override;

    // File handling.
    bool LoadFile(const QString& path, bool interactive, TextFormat format);
    bool QuerySave(bool closing);
    void SetFileTitle(const QString& name, TextFormat format);
    void SetModifiedState(bool modified);
    // Writes the document to `path`; `askFormat` asks about the format of the new file.
    // Returns whether the file was written.
    bool SaveFile(bool askFormat, const QString& path);
    void NewDocument();

    // Search.
    void FindFirstMatch(const QString& text, int line, std::uint32_t options, int column, int length);
    void SearchDocument(const QString& text, int selectLength, bool matchCase, bool wholeWord, SearchMode mode);
    void ReplaceAndSearch(const QString& text, const QString& replacement, int selectLength, bool matchCase,
                          bool wholeWord, SearchMode mode);
    void RememberSearch(const QString& text, bool matchCase, bool wholeWord, int selectLength);
    bool GoToLine(int line, bool select);
    void CentreLine(int index);
    int SearchStart() const { return searchStartMark.position(); }
    void SetSearchStart(int position);

    // Ed_FindString's texts are bytes of the file: the characters they stand for in this document.
    QString TextOfFileBytes(const char* bytes) const;
    // The character count of `bytes` bytes of the file from `from` on in the document.
    int CharsOfFileBytes(int from, int bytes) const;

    void LoadSettings();
    void SaveSettings();
    void UpdateStatusLine();

    QPlainTextEdit* RichEdit = nullptr;
    QToolBar* ToolBar = nullptr;
    QAction *FileNew, *FileOpen, *FileSave, *FileSaveAs, *FilePrint, *FileExit;
    QAction *EditUndo, *EditCut, *EditCopy, *EditPaste, *EditSelectAll;
    QAction *EditFind, *EditReplace, *EditFindNext, *EditGoto;
    QAction *FormatWordWrap, *FormatFont, *HelpContents, *HelpAbout;
    QMenu* FileMenu = nullptr;
    QAction* MruItems[7];
    QAction* MRUSeparator = nullptr;

    QString TitlePrefix;
    QString FileName;
    QString SearchText;
    bool FontChanged = false;
    bool StoredWordWrap = false;
    bool ModifiedShown = false;
    bool SettingsLoaded = false;
    bool SearchMatchCase = false;
    bool SearchWholeWord = false;
    std::int64_t FileDate = 0;  // modification time in nanoseconds; 0 = do not check
    int SelectLength = 0;
    int MruCapacity = 7;
    QStringList MruList;
    TextFormat DocFormat = 0;
    THelpTopicFunction HelpCallback = nullptr;
    QPointer<TfrmFindReplace> frmFindReplace;

    // Beyond the format word: what saving needs to give back the file's bytes exactly.
    bool DocFinalLineEnd = true;  // a line end follows the last line
    bool DocBytewise = false;     // UTF-8 that is not valid UTF-8, shown byte for byte
    bool DocExact = true;         // the widget holds the file exactly; false: read-only

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void ApplyWordWrap(bool wrap);
    void UpdateMruMenu();
    void CheckFileDate();
    bool ReadDocument(const QString& path, int fd, TextFormat& format);
    bool WriteDocument(const QString& path, TextFormat format);

    void FileOpenExecute();
    void FileSaveExecute();
    void FileSaveAsExecute();
    void FilePrintExecute();
    void EditUndoExecute();
    void EditFindExecute(bool findMode);
    void EditFindNextExecute();
    void EditGotoExecute();
    void FormatFontExecute();
    void HelpContentsExecute();
    void HelpAboutExecute();
    void ShowFindDialog(bool findMode);

    std::string settingsKey;
    QTextCursor searchStartMark;
    bool replaceAllWrapped = false;
    bool inReplaceAll = false;
    bool lastActionWasUndo = false;
    bool saveFailed = false;
    bool everShown = false;  // the last Save or Save As did not write the file
};
