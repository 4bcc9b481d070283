#pragma once
// Whether a file or folder belongs to a package the system's package manager installed: the
// package manager's database (one "<package>.list" file per installed package, one path a
// line) lists it. What a package installed is left as the package laid it out, whoever runs
// the program, the superuser included.

#include <string>

// The name of the installed package that lists `path` (compared by its real path), or "" when
// none does or the database cannot be read.
std::string OwningPackage(const std::string& path);

// Stands in for the package manager's database folder (tests); "" restores /var/lib/dpkg/info.
void SetPackageDatabase(const std::string& folder);
