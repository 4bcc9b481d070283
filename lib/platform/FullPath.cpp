/*
 * Builds paths from their text; the only thing asked of the system is the current directory, and
 * FolderOf cuts at '/' alone, which suits the '\'-free result of FullPathName.
 */
#include "platform/FullPath.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>
#include <vector>

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool CurrentDirectory(std::string& directory)
{
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            directory.assign(buffer.c_str());
            return true;
        }
        // ERANGE only means the buffer was too small, so it doubles (256, 512, ...) and getcwd is
        // asked again; another error is final.
        if (errno != ERANGE)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool FullPathName(const std::string& path, std::string& full)
{
    std::string text;
    bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    if (!absolute) {
        if (!CurrentDirectory(text))
            return false;
        text += '/';
    }
    // `path` is copied here before `full` is written, so both may be the same string. An empty
    // path gives the current directory itself.
    text += path;

    // Each name found is appended to `full`; `starts` remembers where each one begins, so
    // that ".." can take the last one away again.
    full.assign("/");
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == '/' || text[i] == '\\'))
            ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] != '/' && text[end] != '\\')
            ++end;
        std::string_view name(text.data() + i, end - i);
        if (name.empty() || name == ".") {
            // nothing to add
        } else if (name == "..") {
            // With no name left to take away, ".." stays at the root: "/../a" gives "/a".
            if (!starts.empty()) {
                full.resize(starts.back());
                starts.pop_back();
            }
        } else {
            if (full.size() > 1)
                full += '/';
            // The start recorded is that of the separator, except for the first name, which must
            // leave the root's '/' standing. For "/a/b" the starts are 1 and 2, so one ".." cuts
            // back to "/a" and a second to "/".
            starts.push_back(full.size() > 1 ? full.size() - 1 : 1);
            full.append(name);
        }
        i = end;
    }
    return true;
}
