#pragma once
// What an adaptor library starts to show a file at a line in its editor: an argument vector,
// never a command line for a shell, so that any file name reaches the editor as it is.

#include <cstdint>
#include <string>
#include <vector>

struct TOpenRequest {
    std::string editor;      // the editor's executable ("DfltEditorPath")
    std::string path;        // the file, absolute
    std::int32_t line = 1;   // from 1
    std::int32_t column = 0; // byte offset of the match in the line
    std::int32_t length = 0; // bytes of the match; 0: no selection
};

// "+LINE FILE", the form most editors take: {editor, "+LINE", path}.
std::vector<std::string> LineCommand(const TOpenRequest& request);

// The Vim command that puts the cursor on the match and selects it (Visual mode).
std::string VimSelectCommand(const TOpenRequest& request);
// A new terminal Vim in the desktop's terminal emulator: {terminal, "-e", vim, options..., "--", path}.
std::vector<std::string> VimInTerminal(const std::string& terminal, const TOpenRequest& request, bool asServer);
// A running Vim server of ours opens the file: {vim, "--servername", name, "--remote-silent", "+cmd", path}.
std::vector<std::string> VimRemote(const TOpenRequest& request);

// The server name our Vim runs under.
inline constexpr const char* kVimServerName = "SIFTON";

// `path` made absolute against the current folder, so that it can never be read as an option.
std::string AbsolutePath(const char* path);
