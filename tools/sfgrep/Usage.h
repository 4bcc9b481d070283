#pragma once
// What sfgrep says about itself: its usage text and its version.

#include <string>

// Every switch, every option letter, the exit statuses and examples; ends with a line feed.
extern const char kSfgrepUsage[];

// The program's file version, such as "0.1.0".
std::string SfgrepFileVersion();
