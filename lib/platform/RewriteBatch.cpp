#include "platform/RewriteBatch.h"

#include <algorithm>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/FullPath.h"

std::size_t RewriteBatch::FilesForDescriptorLimit()
{
    // Standard streams, the walk's open folders, the file being read and its checks.
    constexpr rlim_t kKeptForTheRest = 48;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMostFiles;
    if (limit.rlim_cur <= kKeptForTheRest + 2)
        return 1;
    return std::min<std::size_t>(kMostFiles, static_cast<std::size_t>((limit.rlim_cur - kKeptForTheRest) / 2 + 1));
}

RewriteBatch::RewriteBatch(std::size_t files, std::uint64_t size) : mostFiles(files), mostBytes(size) {}

RewriteBatch::~RewriteBatch()
{
    Abandon();
}

int RewriteBatch::Add(std::unique_ptr<FileRewrite>& rewrite, std::string backupPath, bool keepBackup)
{
    if (int error = rewrite->FinishWriting())
        return error;
    bytes += rewrite->Size();
    pending.push_back({std::move(rewrite), std::move(backupPath), keepBackup});
    return 0;
}

void RewriteBatch::Commit(const Done& done)
{
    // Every file's data was sent to the disk when it was added: waiting for each in turn costs
    // about one wait for all of them.
    std::vector<int> errors(pending.size(), 0);
    for (std::size_t i = 0; i < pending.size(); ++i)
        errors[i] = pending[i].rewrite->SyncData();
    std::set<std::string> folders;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (errors[i])
            continue;
        Pending& item = pending[i];
        errors[i] = item.rewrite->Install(item.backupPath);
        if (errors[i])
            continue;
        folders.insert(FolderOf(item.rewrite->Target()));
        if (item.backupPath.empty())
            continue;
        // Removed before the folders are flushed: it is journalled with the renames instead of
        // waiting behind their flush.
        if (item.keepBackup)
            folders.insert(FolderOf(item.backupPath));
        else
            unlink(item.backupPath.c_str());
    }
    for (const std::string& folder : folders)
        SyncFolder(folder);
    for (std::size_t i = 0; i < pending.size(); ++i)
        done(i, *pending[i].rewrite, errors[i]);
    pending.clear();
    bytes = 0;
}

void RewriteBatch::Abandon()
{
    for (Pending& item : pending)
        item.rewrite->Abandon();
    pending.clear();
    bytes = 0;
}
