/*
 * Sends a file to the chosen editor and lets go of the editor library when asked. OpenInEditor
 * reads the kind at each call, then turns to the desktop, starts a program, or has BindForKind
 * prepare the library before passing the position on. The shared editorHandoff carries the state
 * between calls: boundKind records that binding was tried, editorLibLoaded that the library is in
 * use. With the first set and the second not, library kinds are refused until a restart.
 * ReleaseEditor does not ask CanCloseEditor, so a caller that cares must do so first.
 */
#include "editorchoice/EditorOpening.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <QApplication>
#include <QWidget>

#include "editorchoice/EditorBinder.h"
#include "editorchoice/EditorKinds.h"
#include "editorchoice/EditorSettings.h"
#include "common/ErrorReport.h"
#include "help/Htmlhlp.h"
#include "ShellApi.h"
#include "platform/SpawnDetached.h"

namespace {

constexpr int kShowNormal = 1;

// Binds the library at the first opening with a library kind; false when nothing may be opened.
bool BindForKind(QWidget* ownerWindow, int kind)
{
    TEditorHandoffState& state = editorHandoff;
    if (state.boundKind == kKindUnknown) {
        // Set before anything can fail, so binding is tried once: after a failure the next opening
        // finds a bound kind without a loaded library and ends in the restart message below.
        state.boundKind = static_cast<std::uint8_t>(kind);
        if (FindEditorLibrary(kActiveEditorLibrary).empty()) {
            ReportError("%s cannot find the DLL (%s) for its current associated editor (%s). Without the DLL, it cannot "
                        "open this file\nYou should quit %s now and move the required DLL into the %s directory",
                        "Sifton", kActiveEditorLibrary, EditorNameOf(kind).c_str(), "Sifton", "Sifton");
            return false;
        }
        // The editor window's owner is the window the line was opened from.
        if (ownerWindow)
            qApp->setProperty("mainForm", QVariant::fromValue<QObject*>(ownerWindow->window()));
        if (!EditorImport::Ed_Init(qApp, ShowHelpTopic))
            return false;
        state.editorLibLoaded = true;
        int served = EditorImport::Ed_GetDfltEditor();
        // A mismatch is reported but the opening goes on: with Vim chosen and a library serving
        // WinEdit under the active name, the line goes to the WinEdit library.
        if (served != kind) {
            std::string chosen = EditorNameOf(kind), serving = EditorNameOf(served);
            ReportError("The editor DLLs are out of sync. %s thinks it should be using the %s DLL (%s), but the current "
                        "editor DLL (%s) is for %s.\nPlease select %s again from the menu option 'Options|Choose text "
                        "editor'\nYou might have overwritten your copy of the %s DLL, in which case you may download it "
                        "again from the %s web site (see menu Help|About)",
                        "Sifton", chosen.c_str(), LibraryFileOf(kind), kActiveEditorLibrary, serving.c_str(),
                        serving.c_str(), chosen.c_str(), "Marrowby Pty Ltd");
        }
        return true;
    }
    if (!state.editorLibLoaded) {
        ReportError("The default editor DLL has been unloaded. Have you selected a different editor during this "
                    "session?\n****Please shut down %s and restart it",
                    "Sifton");
        return false;
    }
    return true;
}

}  // namespace

void OpenInEditor(QWidget* ownerWindow, const char* path, const char* keyText, std::uint32_t options,
                  std::int32_t lineNo, std::int32_t matchColumn, std::int32_t matchLength, std::uint16_t format)
{
    int kind = ReadEditorKind(false);
    if (kind == NoEditor) {
        // As with the Windows function of this name, results up to 32 are errors and 33 or more
        // means success.
        if (ShellExecuteA(ownerWindow, "open", path, nullptr, nullptr, kShowNormal) <= 32)
            ReportSysError("Cannot perform a default action on the file \"%s\"", path);
    } else if (kind == Other) {
        RunAlternateEditor(path);
    } else if (IsLibraryKind(kind) && BindForKind(ownerWindow, kind)) {
        EditorImport::Ed_FindString(path, keyText, lineNo, options, format, matchColumn, matchLength);
    }
}

void RunAlternateEditor(const char* path)
{
    const char* editor = DefaultEditorPath();
    if (!editor)
        return;  // the user has been told why there is no editor to start
    // A name without a folder would be looked up along PATH: the stored path is taken as it is.
    const std::string program = strchr(editor, '/') ? editor : std::string("./") + editor;
    int error = SpawnDetached({program, path});
    if (error != 0) {
        // This quoted text is for the message alone; the program was given its arguments unquoted.
        const std::string command = std::string("\"") + editor + "\" \"" + path + "\"";
        const char* name = AlternateEditorName(false);
        // Set after the name has been fetched, because that call may change errno.
        errno = error;
        ReportSysError("Could not activate the default editor (%s). The command was:\n   %s",
                       name ? name : EditorNameOf(NoEditor).c_str(), command.c_str());
    }
}

bool CanCloseEditor()
{
    // Libraries bound for other kinds are not asked, so they do not hold up a switch.
    if (editorHandoff.editorLibLoaded && editorHandoff.boundKind == BuiltIn)
        return EditorImport::Ed_CanClose();
    return true;
}

void ReleaseEditor(bool freeSettings)
{
    if (freeSettings) {
        editorHandoff.defaultEditorPath.reset();
        editorHandoff.alternateEditorName.reset();
    }
    // Clearing the flag makes a second call skip this step. boundKind stays as it is, which keeps
    // the library from being bound again.
    if (editorHandoff.editorLibLoaded) {
        EditorImport::Ed_UnInit(true);
        editorHandoff.editorLibLoaded = false;
    }
}
