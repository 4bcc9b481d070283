// The main window's settings, its command line and the search text handed over by Lemmy.

#include <QApplication>
#include <QComboBox>
#include <QMetaObject>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "main/DesktopArguments.h"
#include "main/LemmyHandOver.h"
#include "main/MainForm.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"
#include "editorchoice/EditorBinder.h"
#include "editorchoice/EditorKinds.h"
#include "editorchoice/EditorSettings.h"
#include "common/VersionString.h"
#include "ui/ComboHistory.h"
#include "platform/registry/RegistryLocation.h"

namespace {

const char kSettingsKey[] = "Sifton";
constexpr int kLemmy = 2;

}  // namespace

void TMainFrm::LoadMainSettings()
{
    {
        // Without the key every read answers with its default.
        TSettingsKey key(kSettingsKey, true);
        SetCheckedOptions(static_cast<std::uint32_t>(GetRegLong("Options", 0)));
        for (const HistoryCombo& history : historyCombos)
            LoadComboHistory(history.combo, history.valueName, true);
        editorHandoff.editorKind = kKindUnknown;  // read afresh at start-up
        editorKind = ReadEditorKind(true);
    }
    LoadOutListAppearance();
}

void TMainFrm::SaveMainSettings()
{
    TSettingsKey key(kSettingsKey, false);
    if (!key)
        return;
    SetRegLong("Options", static_cast<std::int32_t>(CheckedOptions()));
    char version[260];
    GetVersionString("FileVersion", version, sizeof version - 1, nullptr, ProgramModule());
    SetRegString("FileVersion", version);
    // Only a change of the program's folder is written (the folder names are compared exactly:
    // file names on this system tell case apart).
    std::string folder = ProgramFolder();
    std::int16_t found = 0;
    GetRegValueText("SFExeDir", workBuffer.data(), 8192, "", &found);
    if (!found || folder != workBuffer.data())
        SetRegString("SFExeDir", folder.c_str());
    for (const HistoryCombo& history : historyCombos)
        SaveComboHistory(history.combo, history.valueName, true);
}

void TMainFrm::DeleteStaleEditorLibrary()
{
    // Only the program's own folders: a file of that name anywhere else is not the program's.
    for (const std::string& folder : OwnEditorFolders()) {
        const std::string stale = folder + "/" + kStaleEditorLibrary;
        struct stat status;
        if (lstat(stale.c_str(), &status) != 0)
            continue;
        if (unlink(stale.c_str()) != 0)
            ReportSysError("Could not delete the temporary editor DLL \"%s\". Please delete it manually from the %s "
                           "directory",
                           stale.c_str(), "Sifton");
    }
}

bool TMainFrm::ParseArguments(const std::vector<std::string>& given)
{
    const std::vector<std::string> arguments = WithDesktopStartPaths(given);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), *this, "Sifton", "SPFOLX");
}

void TMainFrm::SetSearchText(const char* text)
{
    cboSearchString->setEditText(QString::fromLocal8Bit(text));
    OnComboExit(cboSearchString);
}

void TMainFrm::SetStartDirs(const char* text)
{
    cboStartDirs->setEditText(QString::fromLocal8Bit(text));
    OnComboExit(cboStartDirs);
}

void TMainFrm::SetFileSpecs(const char* text)
{
    cboFileSpec->setEditText(QString::fromLocal8Bit(text));
    OnComboExit(cboFileSpec);
}

void TMainFrm::ApplyOptions(const char* letters)
{
    std::uint32_t options = CheckedOptions();
    ApplyOptionLetters(letters, options);
    SetCheckedOptions(options);
}

void TMainFrm::ReadHandedOverSearchText(long number)
{
    ReadLemmySearchString(number);
}

void TMainFrm::StartSearch()
{
    // The search starts once the window is up and the event loop runs, so that the user sees it.
    QMetaObject::invokeMethod(this, [this] { OnBtnStartSearchClick(); }, Qt::QueuedConnection);
}

void TMainFrm::ReadLemmySearchString(long number)
{
    if (run->Running())
        return;
    LemmyText handed;
    if (!ReadLemmyFile(number, handed))
        return;
    if (handed.hasOptions)
        ApplyOptions(handed.optionLetters.c_str());
    SetSearchText(handed.searchText.c_str());
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TMainFrm::OnLemmyCommand(long number)
{
    if (editorKind == kLemmy)
        ReadLemmySearchString(number);
}
