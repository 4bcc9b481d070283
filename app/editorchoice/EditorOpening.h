#pragma once
// Opening a file at a line in the chosen editor, and letting an editor library close with the
// program.

#include <cstdint>

class QWidget;

// Opens `path` in the editor of the chosen kind: the desktop's default application, the Other
// editor (the file alone), or the editor library (at `lineNo`, 1-based, with the match at the
// byte offset `matchColumn` and `matchLength` bytes long selected; 0 and 0 when unknown).
void OpenInEditor(QWidget* ownerWindow, const char* path, const char* keyText, std::uint32_t options,
                  std::int32_t lineNo, std::int32_t matchColumn, std::int32_t matchLength, std::uint16_t format);
// Starts the Other editor with `path` as its one argument (an argument vector: nothing is
// quoted, nothing is cut). Nothing is started when there is no editor path.
void RunAlternateEditor(const char* path);
// False only when the built-in editor's library is loaded and it does not let go.
bool CanCloseEditor();
// With `freeSettings`, forgets the cached path and name; then destroys a loaded library's
// windows.
void ReleaseEditor(bool freeSettings);
