#pragma once
// The main window: the search text, file specs and start directories with their histories, the
// option check boxes, the output list, the menu and the tool bar. It is the host of the search
// run (status text, letting pending events through, enabling its controls) and the target of the
// command line.


#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "run/CommandLine.h"
#include "main/EventPump.h"
#include "run/SearchRun.h"
#include "ui/MinMaxForm.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class TLemmyServer;
class TOutputListModel;
class TOutputListView;
class TfrmTextSwap;

class TMainFrm : public TMinMaxForm, public TSearchHost, public TCommandLineTarget {
    Q_OBJECT
public:
    // `arguments` are the command line's arguments without the program's name.
    explicit TMainFrm(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // False when the command line ended the program before the window was shown.
    bool StartedOk() const { return startedOk; }

    // Starts a run from `control`, or stops the run that is going on.
    void RunSearch(QObject* control, TGrepTextSeek& seek, std::uint32_t extraOptions, bool uniqueNames);
    void OnBtnStartSearchClick();
    void EnableSearchControls(bool enable, bool alsoSystemMenu);
    std::uint32_t CheckedOptions() const;
    void SetCheckedOptions(std::uint32_t options);

    void LoadMainSettings();
    void SaveMainSettings();
    void OnComboExit(QComboBox* sender);
    void OnCboSearchStringClick();
    void ReadLemmySearchString(long number);
    // The command message of a running Lemmy editor: acted on only when Lemmy is the chosen editor.
    void OnLemmyCommand(long number);
    // Returns true when the key was used up.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void btnHelpClick(QObject* sender);

    // Saving and printing the output list.
    void FileSaveToFileExecute();
    void FilePrintExecute();
    // Editors: opening a listed line, choosing the editor.
    void OnLineListDblClick(int row);
    void mnuChooseEditorClick();
    void OnFileSpecHelp();

    // The start list's Browse and Append buttons (`sender` tells which).
    void btnDirClick(QObject* sender);
    // The output list's font and colours: read from the settings, and changed in their window.
    void LoadOutListAppearance();
    void mnuConfigOutListExecute();

    // TCommandLineTarget
    void SetSearchText(const char* text) override;
    void SetStartDirs(const char* text) override;
    void SetFileSpecs(const char* text) override;
    void ApplyOptions(const char* letters) override;
    void ReadHandedOverSearchText(long number) override;
    void StartSearch() override;

    // TSearchHost
    using TMinMaxForm::SetStatusText;
    // The progress text is made only when it will be shown at the next dispatch point.
    bool ShowsProgress() const override { return pump.Due(); }
    void SetStatusText(const char* text) override;
    void DispatchPending(DispatchPoint point) override;
    void ShowStopControl(bool running) override;
    void EnableSearchControls(bool enable) override { EnableSearchControls(enable, false); }
    void FocusSearchString() override;
    void FocusFileSpec() override;
    void ShowNoFileSpec(const char* message) override;
    void RunEnded(int maxLineNo) override;

    // Controls, named as they are known everywhere else.
    QLabel* Label1;
    QComboBox* cboSearchString;
    QLabel* Label2;
    QComboBox* cboFileSpec;
    QLabel* Label3;
    QComboBox* cboStartDirs;
    QPushButton* btnNewDir;
    QPushButton* btnAppendDir;
    QGroupBox* grpOptions;
    QCheckBox* chIgnoreCase;
    QCheckBox* chWholeWord;
    QCheckBox* chFilenameOnly;
    QCheckBox* chSubDirs;
    QCheckBox* chNoTextCheck;
    QCheckBox* chRegExpr;
    QCheckBox* chSuppressLineNos;
    QLabel* lblListbox;
    TOutputListView* LineList;
    TOutputListModel* listModel;
    QToolBar* ToolBar;

    QAction* FileSaveToFile;
    QAction* FilePrint;
    QAction* FileExit;
    QAction* ActionSearch;
    QAction* ActionReplace;
    QAction* OptionsEditor;
    QAction* OptionsConfigOutList;
    QAction* HelpContents;
    QAction* HelpAbout;
    QAction* mnuCustSupport;

    // The search and its results.
    std::unique_ptr<TSearchRun> run;
    std::unique_ptr<TSFTextSeek> textSeek;
    // The seek of the current or last run: the run's own record of it.
    TGrepTextSeek* CurrentSeek() const { return run->currentSeek; }
    int editorKind = 1;  // the chosen editor ("Default Text Editor"); 2 is Lemmy

    // Shows the window where the user left it; at a first start, at its laid-out size within the
    // screen.
    void setVisible(bool visible) override;

    // Search and replace: the replace window and the main window around a replacement run.
    void OnBtnSwapTextClick();
    // The main window's controls, menu and tool bar take input (true) or not.
    void EnableMainInput(bool enable);
    // Hides the replace window when a run has ended.
    void HideReplaceWindow();
    // Shows a replacement run on the replace window's start button; false for other runs.
    bool ShowSwapRunning(bool running);
    // The replace window, once opened; it goes before the search run and the text seek it uses.
    struct SwapFormDeleter {
        void operator()(TfrmTextSwap* form) const;
    };
    std::unique_ptr<TfrmTextSwap, SwapFormDeleter> swapForm;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateActions();
    void CreateMenusAndToolBar();
    void LayoutMainWindow();
    bool ParseArguments(const std::vector<std::string>& arguments);
    void DeleteStaleEditorLibrary();
    void OpenHelpTopic(const char* title, const char* topic);
    void ShowPendingStatus();
    void DiscardPendingMessages(QWidget* widget);

    struct HistoryCombo {
        QComboBox* combo;
        const char* valueName;
    };
    std::array<HistoryCombo, 3> historyCombos;
    std::vector<char> workBuffer;
    std::unique_ptr<TLemmyServer> lemmyServer;
    std::string pendingStatus;
    bool statusPending = false;
    bool startedOk = true;
    bool closeAfterRun = false;
    TEventPump pump;
};
