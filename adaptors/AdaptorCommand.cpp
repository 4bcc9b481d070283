/*
 * Turns a TOpenRequest into argument vectors and Vim commands, and starts nothing itself. Both Vim
 * vectors embed the result of VimSelectCommand as one "+" argument.
 */
#include "AdaptorCommand.h"

#include <unistd.h>

#include <climits>

std::vector<std::string> LineCommand(const TOpenRequest& request)
{
    return {request.editor, "+" + std::to_string(request.line), request.path};
}

std::string VimSelectCommand(const TOpenRequest& request)
{
    const std::string line = std::to_string(request.line);
    // Vim counts columns from 1 and includes the end of a selection: column 4 with length 3 gives
    // first 5 and last 7.
    const std::string first = std::to_string(request.column + 1);
    std::string command = "call cursor(" + line + "," + first + ")";
    if (request.length > 0) {
        const std::string last = std::to_string(request.column + request.length);
        command += "|call setpos(\"'<\",[0," + line + "," + first + ",0])|call setpos(\"'>\",[0," + line + "," +
                   last + ",0])|exe \"normal! gv\"";
    }
    return command;
}

std::vector<std::string> VimInTerminal(const std::string& terminal, const TOpenRequest& request, bool asServer)
{
    std::vector<std::string> argv{terminal, "-e", request.editor};
    if (asServer) {
        argv.push_back("--servername");
        argv.push_back(kVimServerName);
    }
    argv.push_back("+" + VimSelectCommand(request));
    // Ends Vim's options, so a path that begins with a dash or plus is still taken as a file.
    argv.push_back("--");
    argv.push_back(request.path);
    return argv;
}

std::vector<std::string> VimRemote(const TOpenRequest& request)
{
    return {request.editor, "--servername", kVimServerName, "--remote-silent", "+" + VimSelectCommand(request),
            request.path};
}

std::string AbsolutePath(const char* path)
{
    std::string text = path ? path : "";
    if (!text.empty() && text[0] == '/')
        return text;
    char folder[PATH_MAX];
    // Even without a known folder, the "./" keeps a leading dash from being read as an option.
    if (!getcwd(folder, sizeof folder))
        return "./" + text;
    return std::string(folder) + "/" + text;
}
