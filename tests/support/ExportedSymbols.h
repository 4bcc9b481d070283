#pragma once
// The symbols a program or library of the build exports, as the dynamic loader sees them.

#include <set>
#include <string>

// Names of the defined dynamic symbols of `file` (a path), without version suffixes; empty when
// the file cannot be read.
std::set<std::string> ExportedSymbols(const std::string& file);
