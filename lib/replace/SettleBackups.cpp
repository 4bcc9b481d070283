// Settling the backups of a replacement run: deleting them (the changes stay) or putting each
// back in place of its file (the changes are undone).

#include "replace/SettleBackups.h"

#include <cctype>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "walk/ClassifyPath.h"
#include "common/ErrorReport.h"
#include "walk/FileFind.h"
#include "platform/FileRewrite.h"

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

std::vector<std::string> BackupDirectories(const char* startPaths)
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
            break;  // not found
        }
    }
    return out;
}

void SettleBackupFile(void* context, TFindResult* result, std::intptr_t extra)
{
    if (!result->found || (result->attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    auto* swap = static_cast<TTextSwap*>(context);
    const bool commit = *reinterpret_cast<const bool*>(extra);
    const std::string backup = result->path;
    struct stat info;

    if (BaseName(backup) == kSwapTempName) {
        // A temporary file left by a run that was killed: ours when it is a regular file of
        // this user.
        if (lstat(backup.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid())
            unlink(backup.c_str());
        return;
    }
    // The finder matches names without regard to case; a backup has the extension exactly.
    if (!swap->IsBackupName(backup))
        return;

    if (commit) {
        if (unlink(backup.c_str()) != 0)
            ReportSettleFailure(errno, "delete", backup.c_str());
        return;
    }
    const std::string suffix = swap->BackupName("");
    const std::string file = backup.substr(0, backup.size() - suffix.size());
    if (BaseName(file).empty())
        return;  // the name is nothing but the extension
    // A file reached through a link was rewritten in the link's target: that is what goes back.
    const std::string target = ResolveLinks(file);
    if (rename(backup.c_str(), target.c_str()) != 0) {
        ReportSettleFailure(errno, "rename", backup.c_str());
        return;
    }
    SyncFolderOf(target);
}

void TTextSwap::SettleBackups(const char* startPaths, bool commit, bool recurse)
{
    CommitPending();  // a backup still to be made is settled too
    std::string specs = "*" + BackupName("") + ";" + kSwapTempName;
    // Hidden files are rewritten by a run too, so their backups are settled with the others.
    TFileFind finder(SettleBackupFile, this, (recurse ? unsigned{Recurse} : 0u) | IncludeHidden, nullptr, specs.c_str(),
                     reinterpret_cast<std::intptr_t>(&commit));
    finder.uniqueNames = true;
    for (const std::string& directory : BackupDirectories(startPaths))
        finder.Find(directory.c_str(), nullptr, nullptr, nullptr, KeepOptions, 0);
}
