#pragma once
// Where the registry's files are: the user's hive in $XDG_CONFIG_HOME/Marrowby/user.reg
// (~/.config/Marrowby/user.reg when the variable is unset, empty or not absolute), and the
// read-only system hive system.reg beside the running program or, for the programs an
// installation puts in bin/, in its program folder (../lib/sifton/ from the program's folder).

#include <string>
#include <vector>

std::string DefaultUserRegistryFile();

// The places where system.reg is looked for, in order.
std::vector<std::string> SystemRegistryCandidates();

// The administrator's system-wide hive, read before the installed system.reg: Marrowby/system.reg
// in the first folder of $XDG_CONFIG_DIRS (/etc/xdg when unset) that holds one; "" when none does.
std::string AdministratorRegistryFile();

// The full path of the running program's file, or "." when it cannot be found out.
std::string ProgramPath();

// The folder of the running program, without a trailing slash.
std::string ProgramFolder();
