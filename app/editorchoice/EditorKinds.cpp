/*
 * Maps an editor kind to its display name and library file through one table; Other lies outside
 * the table and takes its name from the editor settings.
 */
#include "editorchoice/EditorKinds.h"

#include "editorchoice/EditorSettings.h"

namespace {

struct KindRow {
    const char* name;
    const char* library;
};

// Indexed by kind, so the rows must follow the order of the kind constants, with one for each
// value below Other.
constexpr KindRow kKinds[] = {
    {"<No editor>", ""},     {"Built-in editor", "BltinEd.dll"}, {"Lemmy", "SFLemmy.dll"}, {"VIM", "SFVim.dll"},
    {"WinEdit", "SFWinEdt.dll"}, {"TextPad", "SFTxtPad.dll"},
};

}  // namespace

bool IsLibraryKind(int kind)
{
    return kind >= BuiltIn && kind <= TextPad;
}

std::string EditorNameOf(int kind)
{
    if (kind == Other) {
        const char* alternate = AlternateEditorName(false);
        return alternate ? alternate : kKinds[NoEditor].name;
    }
    // A kind out of range is shown as "<No editor>".
    return kind >= 0 && kind < Other ? kKinds[kind].name : kKinds[NoEditor].name;
}

const char* LibraryFileOf(int kind)
{
    return kind >= 0 && kind < Other ? kKinds[kind].library : "";
}
