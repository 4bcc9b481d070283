#pragma once
// One running instance per user unless the user wants another: the claim is an advisory lock on
// a lock file in the user's runtime folder, held for the life of the process.

#include <string>

// The lock file that stands for the instance named `name`.
std::string SingleInstanceLockPath(const char* name);

// True when this process may run. When another instance holds the claim the user is asked
// whether to start another one (the default button is Yes when `defaultYes`); No ends it.
bool ClaimSingleInstance(const char* name, bool defaultYes);

// Gives the claim up (closing the lock file); nothing when none is held.
void ReleaseSingleInstance();
