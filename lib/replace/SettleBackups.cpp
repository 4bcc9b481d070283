// Settling the backups of a replacement run: deleting them (the changes stay) or putting each
// back in place of its file (the changes are undone). Only backups that a run recorded are
// touched; a file that merely has the backup extension is the user's.

#include "replace/SettleBackups.h"

#include <cctype>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "walk/ClassifyPath.h"
#include "common/ErrorReport.h"
#include "walk/FileFind.h"
#include "platform/FileRewrite.h"
#include "platform/FullPath.h"
#include "common/MiddleEllipsis.h"

namespace {

std::string BaseName(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsPermissionError(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

void ReportSettleFailure(int error, const char* action, const char* path)
{
    if (IsPermissionError(error))
        ReportSysErrorCode(static_cast<unsigned>(error),
                           "Attempting to %s the backup file \"%s\". However, it does not have the required permissions",
                           action, path);
    else
        ReportSysErrorCode(static_cast<unsigned>(error), "Could not %s the backup file \"%s\"", action, path);
}

}  // namespace

std::vector<std::string> BackupDirectories(const char* startPaths, std::vector<std::string>* missing)
{
    std::vector<std::string> out;
    std::string list = startPaths ? startPaths : "";
    std::size_t begin = 0;
    while (begin <= list.size()) {
        std::size_t end = list.find(';', begin);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(begin, end - begin);
        begin = end + 1;
        std::size_t first = 0;
        while (first < entry.size() && std::isspace(static_cast<unsigned char>(entry[first])))
            ++first;
        entry.erase(0, first);
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.back())))
            entry.pop_back();
        if (entry.empty())
            continue;
        if (entry.size() > 1 && (entry.back() == '/' || entry.back() == '\\'))
            entry.pop_back();
        switch (ClassifyPath(entry.c_str())) {
        case 1:
            out.push_back(entry);
            break;
        case 2:
        case 3: {
            std::size_t separator = entry.find_last_of("/\\");
            if (separator == std::string::npos)
                out.emplace_back(".");
            else
                out.push_back(separator == 0 ? entry.substr(0, 1) : entry.substr(0, separator));
            break;
        }
        default:
            if (missing)
                missing->push_back(entry);
            break;
        }
    }
    return out;
}

void RemoveStaleTemporaryFile(void*, TFindResult* result, std::intptr_t)
{
    if (result->found && !(result->attributes & FILE_ATTRIBUTE_DIRECTORY) && IsTemporaryName(BaseName(result->path)))
        RemoveStaleTemporary(result->path);
}

namespace {

// Removes the temporary files that a rewrite left when it was killed (a rewrite going on holds
// its own, and it stays).
void RemoveStaleTemporaries(const std::vector<std::string>& starts, bool recurse)
{
    std::string specs = std::string(kOldTempName) + ";" + kTempPrefix + "??????";
    TFileFind finder(RemoveStaleTemporaryFile, nullptr, (recurse ? unsigned{Recurse} : 0u) | IncludeHidden, nullptr,
                     specs.c_str(), 0);
    finder.uniqueNames = true;
    for (const std::string& directory : starts)
        finder.Find(directory.c_str(), nullptr, nullptr, nullptr, KeepOptions, 0);
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The backup found is the one recorded: the original itself (a link), or a copy of it with its
// size and time, owned as the original was and not a link.
bool IsRecorded(const struct stat& found, const RecordedBackup& backup)
{
    if (!S_ISREG(found.st_mode) || found.st_uid != backup.owner)
        return false;
    if (found.st_dev == backup.device && found.st_ino == backup.inode)
        return true;
    return found.st_size == backup.size && SameTime(found.st_mtim, backup.modified);
}

void ReportLeftAlone(const RecordedBackup& backup, const char* why)
{
    ReportError("The backup file \"%s\" %s; it has been left alone", MiddleEllipsis(backup.backup, 300).c_str(), why);
}

}  // namespace

int SettleRecordedBackup(const RecordedBackup& backup, bool commit)
{
    struct stat found;
    struct stat file;
    const bool fileThere = lstat(backup.file.c_str(), &file) == 0;
    if (lstat(backup.backup.c_str(), &found) != 0) {
        if (errno != ENOENT) {
            ReportSettleFailure(errno, commit ? "delete" : "rename", MiddleEllipsis(backup.backup, 300).c_str());
            return -1;
        }
        // Never made, or settled already: fine when the file still is the original.
        if (commit || (fileThere && file.st_dev == backup.device && file.st_ino == backup.inode))
            return 0;
        ReportLeftAlone(backup, "is missing, so its file could not be restored");
        return -1;
    }
    if (fileThere && file.st_dev == backup.device && file.st_ino == backup.inode) {
        // The original was never replaced: a backup of ours beside it is a second name or a copy
        // of it, and anything else of that name is not ours.
        if (IsRecorded(found, backup) && unlink(backup.backup.c_str()) != 0) {
            ReportSettleFailure(errno, "delete", MiddleEllipsis(backup.backup, 300).c_str());
            return -1;
        }
        return 0;
    }
    if (!IsRecorded(found, backup)) {
        ReportLeftAlone(backup, "is not the backup the run made");
        return -1;
    }
    if (commit) {
        if (unlink(backup.backup.c_str()) != 0) {
            ReportSettleFailure(errno, "delete", MiddleEllipsis(backup.backup, 300).c_str());
            return -1;
        }
        return 1;
    }
    if (fileThere && (S_ISLNK(file.st_mode) || file.st_uid != found.st_uid)) {
        ReportLeftAlone(backup, S_ISLNK(file.st_mode) ? "belongs to a name that is now a symbolic link"
                                                       : "belongs to a file that now has another owner");
        return -1;
    }
    if (rename(backup.backup.c_str(), backup.file.c_str()) != 0) {
        ReportSettleFailure(errno, "rename", MiddleEllipsis(backup.backup, 300).c_str());
        return -1;
    }
    SyncFolderOf(backup.file);
    return 1;
}

SettleResult TTextSwap::SettleBackups(const char* startPaths, bool commit, bool recurse)
{
    CommitPending();  // a backup still to be made is settled too
    SettleResult result;
    std::vector<std::string> missing;
    std::vector<std::string> starts = BackupDirectories(startPaths, &missing);
    for (const std::string& entry : missing) {
        // A file that went since the run still names its folder; a folder that is not there is an error.
        struct stat folder;
        if (entry.find_first_of("/\\") != std::string::npos && stat(FolderOf(entry).c_str(), &folder) == 0 &&
            S_ISDIR(folder.st_mode)) {
            starts.push_back(FolderOf(entry));
            continue;
        }
        ReportError("The start folder \"%s\" was not found", MiddleEllipsis(entry, 300).c_str());
        ++result.failed;
    }
    const std::vector<std::string> folders = AbsoluteFolders(starts);
    for (RunRecordFile& record : ReadRunRecords()) {
        if (!RecordConcerns(record, folders, recurse))
            continue;
        if (record.running) {
            ReportError("A replacement run in \"%s\" is still going on; its backups have been left alone",
                        MiddleEllipsis(record.folders.empty() ? record.path : record.folders[0], 300).c_str());
            ++result.failed;
            continue;
        }
        std::vector<RecordedBackup> left;
        // The last backups first: a file rewritten twice gets its first original back.
        for (auto it = record.backups.rbegin(); it != record.backups.rend(); ++it) {
            if (!InScope(it->backup, folders, recurse)) {
                left.insert(left.begin(), *it);
                continue;
            }
            int done = SettleRecordedBackup(*it, commit);
            result.settled += done > 0;
            result.failed += done < 0;
        }
        if (left.empty()) {
            unlink(record.path.c_str());
        } else {
            record.backups = std::move(left);
            WriteRunRecord(record);
        }
    }
    // A run that was killed may have left a file half written beside its original.
    RemoveStaleTemporaries(starts, recurse);
    return result;
}

bool TTextSwap::BeginReplacement(const char* startPaths, bool recurse)
{
    CommitPending();
    const std::vector<std::string> starts = BackupDirectories(startPaths);
    const std::vector<std::string> folders = AbsoluteFolders(starts);
    std::vector<RunRecordFile> records = ReadRunRecords();
    for (const RunRecordFile& record : records) {
        if (record.finished || record.running || !RecordConcerns(record, folders, recurse))
            continue;
        ReportError("An earlier replacement run in \"%s\" was not finished, and its changes have been neither "
                    "committed nor undone. Undo them (Undo in the commit window, or sfgrep -U) or keep them "
                    "(Commit, or sfgrep -K) before replacing again",
                    MiddleEllipsis(record.folders.empty() ? record.path : record.folders[0], 300).c_str());
        return false;
    }
    // The backups of a finished run that nobody settled are kept changes.
    for (const RunRecordFile& record : records) {
        if (!record.finished || record.running || !RecordConcerns(record, folders, recurse))
            continue;
        bool whole = true;
        for (const RecordedBackup& backup : record.backups)
            whole = SettleRecordedBackup(backup, true) >= 0 && whole;
        (void)whole;  // a backup that could not go was reported once; the record goes all the same
        unlink(record.path.c_str());
    }
    RemoveStaleTemporaries(starts, recurse);
    record.Prepare(starts, recurse);
    return true;
}
