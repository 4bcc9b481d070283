#pragma once
// Runs the sfgrep of the build directory in a temporary folder.

#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

using SfgrepArgs = std::vector<std::string>;

inline ProgramRun Sfgrep(const TempDir& dir, const SfgrepArgs& arguments)
{
    return RunProgram("sfgrep", arguments, dir.Path());
}
