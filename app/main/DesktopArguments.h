#pragma once
// The menu entry hands the files and folders it is opened with ("Open with" in a file manager)
// as "file://" addresses. They are taken as the start paths: one -P switch naming them all,
// separated by semicolons, in place of the first address. Every other argument is kept as it is.

#include <string>
#include <vector>

std::vector<std::string> WithDesktopStartPaths(const std::vector<std::string>& arguments);
