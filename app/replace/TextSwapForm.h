#pragma once
// The search-and-replace window: the replacement text and its history, the replacement
// options, the start/stop button of a replacement run and, while a run asks for confirmation,
// the original and the rewritten line with the four answer buttons. The search text, the file
// specs, the start list and the search options are the main window's; a run is the main
// window's search run driven with this window's replace engine.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "replace/SFTextSwap.h"
#include "ui/PositionForm.h"

class QCheckBox;
class QComboBox;
class QEventLoop;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMainFrm;
class TfrmTextSwap;
class TfrmCommit;

// The window's replace engine: each confirmation is asked in the window.
class TWindowTextSwap : public TSFTextSwap {
public:
    TWindowTextSwap(TfrmTextSwap& form, TSearchRun& run, const char* swapText, std::uint32_t options)
        : TSFTextSwap(run, swapText, options), form(form)
    {
    }
    int ConfirmSwap(const TSeekReport& report, MatchRange inLine, MatchRange inNew) override;

private:
    TfrmTextSwap& form;
};

class TfrmTextSwap : public TPositionForm {
    Q_OBJECT
public:
    explicit TfrmTextSwap(TMainFrm* mainForm);
    ~TfrmTextSwap() override;

    void btnStartSwapClick();
    void btnConfirmClick(QObject* sender);
    void btnCancelClick();
    void btnHelpClick();
    void chkConfirmClick();
    void OnComboExit();
    // Handles a key of any control of the window before the control does; true when used up.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    void EnableSwapInputs(bool enable);
    void EnableConfirmArea(bool enable, bool alsoButtons);
    void EnableAnswerButtons(bool enable, int lineNo);
    void EnableStartButton(bool enable);
    // Shows a marked line in `edit` with the match whose start marker is at `matchPos` selected.
    void ShowSwapLine(std::string_view line, MatchRange selected, QLineEdit* edit);
    void SetSystemMenu(bool on);
    // The commit window, for the backups of the run just ended or of an earlier unfinished one.
    void ShowCommitWindow();
    // Leaves the window idle again after a run that did not start.
    void RestoreIdle();
    // The start button's caption while a run goes on ("&Stop Search!") or not ("&Start Search").
    void ShowRunning(bool running);

    // Asks about one substitution and waits for the answer, letting events through meanwhile.
    int ConfirmSwap(const TSeekReport& report, MatchRange inLine, MatchRange inNew);
    bool QuestionOpen() const;

    QGroupBox* grpSwapStrs;
    QLabel* lblSrchStr;
    QLineEdit* edSearchString;
    QLabel* lblSwapStr;
    QComboBox* cboSwapString;
    QGroupBox* grpOptions;
    QCheckBox* chkConfirm;
    QCheckBox* chkNewlines;
    QCheckBox* chkRollback;
    QCheckBox* chkGroups;
    QPushButton* btnStartSwap;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QGroupBox* grpUserConfirm;
    QGroupBox* grpConfirmSrc;
    QLabel* lblLocnPrompt;
    QLabel* lblLocation;
    QLineEdit* edSrcLine;
    QGroupBox* grpConfirmSwap;
    QLineEdit* edSwapLine;
    QPushButton* btnReplace;
    QPushButton* btnSkip;
    QPushButton* btnContinue;
    QPushButton* btnAbort;

    std::unique_ptr<TWindowTextSwap> textSwap;
    QPushButton* focusButton;
    int fullHeight = 0;
    int shortHeight = 0;
    // The run going on was started from this window (its start button shows the stop caption).
    bool runStartedHere = false;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    // The confirmation area's labels, groups and line views, enabled together.
    std::array<QWidget*, 7> ConfirmAreaParts() const;
    void FormActivate();
    void FormClose();
    void SetConfirmAreaShown(bool shown);
    void LoadSettings();
    void SaveSettings(std::uint32_t options);
    std::uint32_t CheckedSwapOptions() const;
    void CycleFocusButton(bool backwards);

    TMainFrm* mainForm;
    QEventLoop* answerLoop = nullptr;
    int swapAnswer = 0;  // the answer to the question on screen: 0 while it is awaited, then a SwapAnswer
};

// The process's search-and-replace window and commit window, or null.
extern TfrmTextSwap* frmTextSwap;
extern TfrmCommit* frmCommit;
