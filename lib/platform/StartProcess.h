#pragma once
// Starting another program as a process of its own, by argument vector (never through a
// shell), with this process's environment. The caller does not wait for it.

#include <string>
#include <vector>

// Starts `program` (a path; a bare name is taken from the current folder) with `arguments`
// after its own name. False when it could not be started (errno set).
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments = {});
