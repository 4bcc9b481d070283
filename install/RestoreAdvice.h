#pragma once
// What brings a missing file of the installation back on this system: reinstalling the
// package that owns the program folder, or, for an installation made from a build, the
// installation step again into the same prefix.

#include <string>

// The advice for the installation in `programFolder`, one sentence ending without a full stop.
std::string RestoreAdvice(const std::string& programFolder);
