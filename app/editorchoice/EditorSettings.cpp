/*
 * Reads the user's text editor choice from the settings key and keeps it in editorHandoff, so that
 * later calls answer from memory. DefaultEditorPath drives the chain: it opens the key, asks
 * ReadEditorKind and, for the Other kind, AlternateEditorName, then checks the stored path on disk
 * and caches it. A lookup that fails caches nothing, so the next call tries again.
 * FindComServerPath stands apart and looks only at class registrations.
 */
#include "editorchoice/EditorSettings.h"

#include <strings.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "editorchoice/EditorKinds.h"
#include "common/ErrorReport.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"

TEditorHandoffState editorHandoff;

namespace {

const char kSettingsKey[] = "Sifton";
const char kChooseEditorHint[] = "\n***Please select the default editor through the menu item Options|Choose text editor***";

// A string value of the open key, whatever its length; empty when it is missing.
std::string ReadText(const char* valueName)
{
    // The extra byte keeps the buffer from being empty and leaves a null at the end even for a
    // size of 0.
    std::vector<char> buffer(static_cast<std::size_t>(GetRegValueSize(valueName)) + 1, '\0');
    std::int16_t found = 0;
    GetRegValueText(valueName, buffer.data(), static_cast<int>(buffer.size()), "", &found);
    return found ? std::string(buffer.data()) : std::string();
}

// The default value of `path` below HKEY_CLASSES_ROOT, or empty.
std::string ClassesRootText(const std::string& path)
{
    TSettingsKey key(3, path.c_str(), true, true);
    return key ? ReadText("") : std::string();
}

bool FileExists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// Text that differs only in case keeps the stored spelling, and pointers handed out earlier stay
// good; other text may end them. Null or empty text clears the cache, which makes the next getter
// read the settings again.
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
    std::optional<TSettingsKey> key;
    // emplace returns the key itself, so the test asks whether it opened, not whether the optional
    // is filled. The failure result is not cached.
    if (!keyIsOpen && !key.emplace(kSettingsKey, true))
        return BuiltIn;
    // Stays 16 bits wide until the range check: cut to a byte first, a stored 260 would turn into
    // 4.
    std::int16_t kind = GetRegShort("Default Text Editor", BuiltIn);
    // A stored number outside the table counts as the built-in editor.
    editorHandoff.editorKind = kind >= NoEditor && kind <= Other ? static_cast<std::uint8_t>(kind) : static_cast<std::uint8_t>(BuiltIn);
    return editorHandoff.editorKind;
}

const char* AlternateEditorName(bool keyIsOpen)
{
    if (!editorHandoff.alternateEditorName) {
        std::optional<TSettingsKey> key;
        if (!keyIsOpen && !key.emplace(kSettingsKey, true))
            return nullptr;
        std::string name = ReadText("Alternate Editor");
        if (!name.empty())
            editorHandoff.alternateEditorName = name;
    }
    return editorHandoff.alternateEditorName ? editorHandoff.alternateEditorName->c_str() : nullptr;
}

const char* DefaultEditorPath()
{
    if (!editorHandoff.defaultEditorPath) {
        // Stays open for the whole block; the helpers called with true and ReadText below depend
        // on it.
        TSettingsKey key(kSettingsKey, true);
        if (!key)
            return nullptr;
        int kind = ReadEditorKind(true);
        // With NoEditor nothing is looked up or reported, and the result is null.
        if (kind != NoEditor) {
            std::string name;
            if (kind == Other) {
                const char* alternate = AlternateEditorName(true);
                name = alternate ? alternate : "";
                if (name.empty()) {
                    // The name serves only the wording of messages, so the stored path is still
                    // checked, and may be accepted, after this report.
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
    bool found = TSettingsKey(3, progId, true, true).IsOpen();
    if (found && out) {
        // Two lookups: the default value of progId\CLSID gives an id, say {12}, and that of
        // CLSID\{12}\LocalServer32 gives the executable. If either is missing, the result is false
        // although the class is registered.
        const std::string classId = ClassesRootText(std::string(progId) + "\\CLSID");
        *out = classId.empty() ? std::string() : ClassesRootText("CLSID\\" + classId + "\\LocalServer32");
        found = !out->empty();
    }
    return found;
}
