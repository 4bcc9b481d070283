#pragma once
// Where the registry's files are: the user's hive in $XDG_CONFIG_HOME/Marrowby/user.reg
// (~/.config/Marrowby/user.reg when the variable is unset, empty or not absolute), and the
// read-only system hive system.reg beside the running program or in the installed data
// folder (../share/sifton/ from the program's folder).

#include <string>
#include <vector>

std::string DefaultUserRegistryFile();

// The places where system.reg is looked for, in order.
std::vector<std::string> SystemRegistryCandidates();

// The folder of the running program, without a trailing slash.
std::string ProgramFolder();
