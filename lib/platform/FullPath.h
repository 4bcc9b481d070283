#pragma once
// Turning a path as the user typed it into a full path, the way the file finder wants it:
// the current directory is put in front of a relative path, '\' counts as a separator just
// like '/', "." and ".." are resolved by the text of the path (a ".." takes away the name
// before it, without looking at what that name is on disk, so it does not go through links),
// repeated separators count as one, and the result uses '/' and ends without one (except
// the root "/"). No length limit.

#include <string>

// The current directory; false (errno set) when it cannot be found out.
bool CurrentDirectory(std::string& directory);

// False (errno set) when the path is relative and the current directory cannot be found out.
bool FullPathName(const std::string& path, std::string& full);

// The folder part of a path, up to its last '/': "." for a bare name, "/" for a name in the
// root folder.
std::string FolderOf(const std::string& path);
