#pragma once
// The record of a replacement run that keeps backups: which backup belongs to which file, with
// the original's device, inode, size, modification time and owner, written and flushed to disk
// before the backups it names are made. Commit and undo act only on recorded backups, so a
// file that merely has the backup extension is never deleted or put in another file's place.
//
// Records lie in the user's own state folder ($XDG_STATE_HOME/Marrowby/runs, by default
// ~/.local/state/Marrowby/runs), not beside the files: the start folder may be shared with other
// users, who could plant or change a record there, or be one this user may not write.
//
// A run holds a lock on its record while it goes on and writes "end" when it is over: a record
// without its end that nobody holds is a run that was killed or crashed.

#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

struct RecordedBackup {
    std::string file;    // the file rewritten (the end of its links)
    std::string backup;  // its backup
    dev_t device = 0;    // the original's identity and state when it was read
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    uid_t owner = 0;
};

struct RunRecordFile {
    std::string path;
    std::vector<std::string> folders;  // the run's start folders and its backups' folders, absolute
    bool recurse = false;
    bool finished = false;  // the run wrote its end
    bool running = false;   // a process still holds it
    std::vector<RecordedBackup> backups;
};

// The folder of the records (not created).
std::string RunRecordFolder();
// Every record in the folder.
std::vector<RunRecordFile> ReadRunRecords();
// Whether a run over `folders` (absolute; with or without sub-folders) may touch files of the
// recorded run.
bool RecordConcerns(const RunRecordFile& record, const std::vector<std::string>& folders, bool recurse);
// Whether `path` (absolute) lies in one of `folders`, or below one with `recurse`.
bool InScope(const std::string& path, const std::vector<std::string>& folders, bool recurse);
// Writes a record anew (what is left of it after some of its backups were settled).
int WriteRunRecord(const RunRecordFile& record);
// The folders as absolute paths without links, for comparing runs.
std::vector<std::string> AbsoluteFolders(const std::vector<std::string>& folders);

class RunRecord {
public:
    RunRecord() = default;
    ~RunRecord();  // closes the record; a run that did not Finish stays unfinished
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    // Sets what the next record will say about the run; nothing is written yet.
    void Prepare(std::vector<std::string> folders, bool recurse);
    // Appends backups to be made (creating the record at the first call) and flushes them to
    // disk. Returns 0 or the errno; Path names the record.
    int Add(const std::vector<RecordedBackup>& backups);
    // Writes the end of the run and closes the record.
    void Finish();
    const std::string& Path() const { return path; }
    bool Started() const { return fd >= 0; }

private:
    int Create();

    std::vector<std::string> folders;
    bool recurse = false;
    std::string path;
    int fd = -1;
};
