#pragma once
// A package manager's database of the test's own (the folder dpkg-query reads with
// --admindir): one installed package whose file list holds `paths`. Returns the folder.

#include <string>
#include <vector>

#include "TempDir.h"

inline std::string WritePackageDatabase(const TempDir& dir, const std::string& folder, const std::string& package,
                                        const std::vector<std::string>& paths)
{
    dir.Write(folder + "/status", "Package: " + package +
                                      "\nStatus: install ok installed\nPriority: optional\nSection: utils\n"
                                      "Maintainer: Test <test@example.com>\nArchitecture: amd64\nVersion: 1\n"
                                      "Description: a package of the test\n\n");
    std::string list = "/.\n";
    for (const std::string& path : paths)
        list += path + "\n";
    dir.Write(folder + "/info/" + package + ".list", list);
    return dir / folder;
}
