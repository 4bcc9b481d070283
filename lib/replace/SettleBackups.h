#pragma once
// The pieces of TTextSwap::SettleBackups that stand on their own.

#include <cstdint>
#include <string>
#include <vector>

#include "walk/FileFind.h"
#include "replace/RunRecord.h"
#include "replace/TextSwap.h"

// The folders to look for backups in, from a ';'-separated start list: each entry trimmed of
// white space and of one trailing '/' or '\'; a folder stays; a file or wildcard path gives its
// folder ("." without one); an entry that does not exist is dropped (and added to `missing`
// when given). Not sorted, not made unique.
std::vector<std::string> BackupDirectories(const char* startPaths, std::vector<std::string>* missing = nullptr);

// The file finder's callback that removes a stale temporary file of ours.
void RemoveStaleTemporaryFile(void* context, TFindResult* result, std::intptr_t extra);

// Deletes (commit) or puts back (restore) one recorded backup. Returns 1 when it did so, 0 when
// there was nothing to do (the backup was never made, or is gone), -1 after a message.
int SettleRecordedBackup(const RecordedBackup& backup, bool commit);
