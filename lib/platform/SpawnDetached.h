#pragma once
// Starting a program that runs on its own: by argument vector (no shell), with the caller's
// environment and current folder, not waited for, and leaving no zombie behind (it becomes a
// child of the system's reaper).

#include <string>
#include <vector>

// Starts `argv[0]` (a path; a name without '/' is looked up along PATH) with `argv`.
// Returns 0, or the errno value that kept it from starting (ENOENT, EACCES, ENOEXEC...).
int SpawnDetached(const std::vector<std::string>& argv);

// The first executable file `name` along PATH (a name with '/' is taken as it is), or "".
std::string FindOnPath(const std::string& name);
