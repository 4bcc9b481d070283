#pragma once
// What sfgrep says about itself: its usage text and its version.

#include <string>

// Every switch, every option letter, the exit statuses and examples; ends with a line feed.
extern const char kSfgrepUsage[];

// The "FileVersion" of the program's version block, such as "0.1.0"; empty without one.
std::string SfgrepFileVersion();
