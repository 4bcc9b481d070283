#pragma once
// Whether a file or folder belongs to a package the system's package manager installed, as the
// package manager's query tool (dpkg-query -S) tells. What a package installed is left as the
// package laid it out, whoever runs the program, the superuser included.

#include <string>

// The name of the installed package that lists `path` (asked by its real path), or "" when none
// does or the package manager cannot be asked.
std::string OwningPackage(const std::string& path);

// Asks the package manager about another database folder (its --admindir; tests); "" restores
// the system's own.
void SetPackageDatabase(const std::string& folder);
