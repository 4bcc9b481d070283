#pragma once
// The system's search path for programs, libraries and the help file: the running program's
// own folder, the current folder, then every folder of $PATH (an empty entry meaning the
// current folder).

#include <string>
#include <vector>

std::vector<std::string> SystemSearchFolders();

// The path of the first file named `name` in `folders` (folder, '/', name), or an empty
// string when none holds one. Folders of that name do not count.
std::string FindInFolders(const std::vector<std::string>& folders, const std::string& name);

// True when `path` names a file (not a folder).
bool IsFile(const std::string& path);
