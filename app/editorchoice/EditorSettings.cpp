#include "editorchoice/EditorSettings.h"

#include <strings.h>
#include <sys/stat.h>

#include <vector>

#include "editorchoice/EditorKinds.h"
#include "common/ErrorReport.h"
#include "settings/RegAcces.h"

TEditorHandoffState editorHandoff;

namespace {

const char kSettingsKey[] = "Sifton";
const char kChooseEditorHint[] = "\n***Please select the default editor through the menu item Options|Choose text editor***";

bool OpenSettingsForReading()
{
    SetCurrentHKEY(0);
    return SetCurrentSubKey(kSettingsKey, true, false, true) == ERROR_SUCCESS;
}

// A string value of the open key, whatever its length; empty when it is missing.
std::string ReadText(const char* valueName)
{
    std::vector<char> buffer(static_cast<std::size_t>(GetRegValueSize(valueName)) + 1, '\0');
    std::int16_t found = 0;
    GetRegValueText(valueName, buffer.data(), static_cast<int>(buffer.size()), "", &found);
    return found ? std::string(buffer.data()) : std::string();
}

bool FileExists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

void ReplaceUnlessSame(std::optional<std::string>& cached, const char* text)
{
    if (cached && text && strcasecmp(cached->c_str(), text) == 0)
        return;
    cached = text && *text ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

int ReadEditorKind(bool keyIsOpen)
{
    if (editorHandoff.editorKind < kKindUnknown)
        return editorHandoff.editorKind;
    // No settings key yet: the kind is the one a missing value gives.
    if (!keyIsOpen && !OpenSettingsForReading())
        return BuiltIn;
    std::int16_t kind = GetRegShort("Default Text Editor", BuiltIn);
    // A stored number outside the table counts as the built-in editor.
    editorHandoff.editorKind = kind >= NoEditor && kind <= Other ? static_cast<std::uint8_t>(kind) : static_cast<std::uint8_t>(BuiltIn);
    if (!keyIsOpen)
        CloseCurrentKey(true);
    return editorHandoff.editorKind;
}

const char* AlternateEditorName(bool keyIsOpen)
{
    if (!editorHandoff.alternateEditorName) {
        if (!keyIsOpen && !OpenSettingsForReading())
            return nullptr;
        std::string name = ReadText("Alternate Editor");
        if (!name.empty())
            editorHandoff.alternateEditorName = name;
        if (!keyIsOpen)
            CloseCurrentKey(true);
    }
    return editorHandoff.alternateEditorName ? editorHandoff.alternateEditorName->c_str() : nullptr;
}

const char* DefaultEditorPath()
{
    if (!editorHandoff.defaultEditorPath && OpenSettingsForReading()) {
        int kind = ReadEditorKind(true);
        if (kind != NoEditor) {
            std::string name;
            if (kind == Other) {
                const char* alternate = AlternateEditorName(true);
                name = alternate ? alternate : "";
                if (name.empty()) {
                    name = EditorNameOf(NoEditor);
                    ReportError("You have chosen to use an alternate editor, but %s cannot ascertain the name of this "
                                "editor%s",
                                "Sifton", kChooseEditorHint);
                }
            } else {
                name = EditorNameOf(kind);
            }
            std::string path = ReadText("DfltEditorPath");
            if (path.empty())
                ReportError("Cannot find path to the default %s editor%s", name.c_str(), kChooseEditorHint);
            else if (!FileExists(path))
                ReportError("The path stored in the Registry to the default %s editor does not exist (%s)%s",
                            name.c_str(), path.c_str(), kChooseEditorHint);
            else
                SetDefaultEditorPath(path.c_str());
        }
        CloseCurrentKey(true);
    }
    return editorHandoff.defaultEditorPath ? editorHandoff.defaultEditorPath->c_str() : nullptr;
}

void SetDefaultEditorPath(const char* text)
{
    ReplaceUnlessSame(editorHandoff.defaultEditorPath, text);
}

void SetAlternateEditorName(const char* text)
{
    ReplaceUnlessSame(editorHandoff.alternateEditorName, text);
}

bool FindComServerPath(const char* progId, std::string* out)
{
    SetCurrentHKEY(3);
    bool found = SetCurrentSubKey(progId, true, true, true) == ERROR_SUCCESS;
    if (found && out) {
        CloseCurrentKey(true);
        found = SetCurrentSubKey((std::string(progId) + "\\CLSID").c_str(), true, true, true) == ERROR_SUCCESS;
        std::string classId = found ? ReadText("") : std::string();
        CloseCurrentKey(true);
        found = !classId.empty() &&
                SetCurrentSubKey(("CLSID\\" + classId + "\\LocalServer32").c_str(), true, true, true) == ERROR_SUCCESS;
        *out = found ? ReadText("") : std::string();
        found = !out->empty();
    }
    CloseCurrentKey(true);
    SetCurrentHKEY(0);
    return found;
}
