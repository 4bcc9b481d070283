#pragma once
// The pieces of TTextSwap::SettleBackups that stand on their own.

#include <cstdint>
#include <string>
#include <vector>

#include "walk/FileFind.h"
#include "replace/TextSwap.h"

// The folders to look for backups in, from a ';'-separated start list: each entry trimmed of
// white space and of one trailing '/' or '\'; a folder stays; a file or wildcard path gives its
// folder ("." without one); an entry that does not exist is dropped. Not sorted, not made unique.
std::vector<std::string> BackupDirectories(const char* startPaths);

// The file finder's callback for one backup found; `context` is the engine, `extra` points at
// the bool `commit`.
void SettleBackupFile(void* context, TFindResult* result, std::intptr_t extra);
