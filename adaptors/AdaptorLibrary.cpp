// An editor adaptor library: answers the five calls of the editor library contract for one
// external editor (SF_ADAPTOR_KIND) by starting that editor, found through the user's
// "DfltEditorPath" setting, with the file at the line.

#include <QApplication>

#include <cstring>
#include <string>
#include <vector>

#include "AdaptorCommand.h"
#include "EditorContract.h"
#include "VimLaunch.h"
#include "platform/MessagePresenter.h"
#include "platform/SpawnDetached.h"
#include "platform/registry/Registry.h"
#include "ui/QtMessagePresenter.h"

#ifndef SF_ADAPTOR_KIND
#error "SF_ADAPTOR_KIND names the editor kind the library serves"
#endif

namespace {

// The user's "DfltEditorPath" below the program's settings key, or "".
std::string StoredEditorPath()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Marrowby\\Sifton", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    std::uint32_t type = 0, size = 0;
    std::string value;
    if (RegQueryValueEx(key, "DfltEditorPath", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<std::uint8_t> data(size + 1, 0);
        if (RegQueryValueEx(key, "DfltEditorPath", nullptr, &type, data.data(), &size) == ERROR_SUCCESS)
            value = reinterpret_cast<const char*>(data.data());
    }
    RegCloseKey(key);
    return value;
}

// Tells the user, in a message box where the host shows them, on standard error otherwise.
void Tell(const std::string& text)
{
    PresentMessage(text.c_str(), "Sifton", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool Ed_Init(void*, THelpTopicFunction)
{
    // This library's messages go through its own presenter: a Qt message box in a window program.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        InstallQtMessagePresenter();
    return true;
}

__attribute__((visibility("default"))) void Ed_FindString(const char* path, const char*, std::int32_t line,
                                                          std::uint32_t, std::uint16_t, std::int32_t column,
                                                          std::int32_t length)
{
    TOpenRequest request;
    request.editor = StoredEditorPath();
    if (request.editor.empty()) {
        Tell("No path to the editor is stored (\"DfltEditorPath\"): choose the editor again through the menu item "
             "Options|Choose text editor");
        return;
    }
    request.path = AbsolutePath(path);
    request.line = line > 0 ? line : 1;
    request.column = column > 0 ? column : 0;
    request.length = length > 0 ? length : 0;
    std::vector<std::string> argv =
        SF_ADAPTOR_KIND == Vim ? ChooseVimCommand(request, ExamineVimDesktop(request)) : LineCommand(request);
    if (argv.empty()) {
        Tell(NoWayToShowVim(request));
        return;
    }
    if (int error = SpawnDetached(argv))
        Tell("Could not start " + argv[0] + ": " + strerror(error));
}

__attribute__((visibility("default"))) void Ed_UnInit(bool) {}

__attribute__((visibility("default"))) std::uint8_t Ed_GetDfltEditor()
{
    return SF_ADAPTOR_KIND;
}

__attribute__((visibility("default"))) bool Ed_CanClose()
{
    return true;
}

}  // extern "C"
