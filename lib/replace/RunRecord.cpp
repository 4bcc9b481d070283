/*
 * Writes and reads back a line-based log of the backups a run is about to make. A run calls
 * Prepare, then Add for each batch, which creates and locks the file when none is open, and Finish
 * at the end. ReadRunRecords parses the files again and tells by the lock and the "end" line
 * whether a run is going on, done or broken off. InScope and RecordConcerns compare folders as
 * text, so both sides must be in the absolute form that AbsoluteFolders gives.
 */
#include "replace/RunRecord.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileRewrite.h"
#include "platform/RuntimePlaces.h"

namespace {

constexpr char kHeader[] = "sifton-run 1";
constexpr char kExtension[] = ".run";

// Paths go into a line as one word: bytes up to the blank, '%' and DEL are written %XX.
std::string Escape(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        // A blank or line break in a path would split the word or the line, and '%' is escaped so
        // that Unescape can tell it from a code: "a b" becomes "a%20b".
        if (c <= ' ' || c == '%' || c == 0x7F) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Unescape(const std::string& word)
{
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 2 < word.size()) {
            out += static_cast<char>(std::strtol(word.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += word[i];
        }
    }
    return out;
}

// Creates the folder and those above it that are missing (private to the user).
int MakeFolders(const std::string& folder)
{
    // The search starts at 1 to step over the leading slash: "/a/b" makes "/a", then "/a/b". A
    // folder that exists already is no error.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

int WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// True only for a path strictly below `outer`, which must not be empty. The slash test keeps
// "/a/bc" from counting as inside "/a/b"; "/" ends in its own slash and needs no other.
bool Within(const std::string& inner, const std::string& outer)
{
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (outer.back() == '/' || inner[outer.size()] == '/');
}

std::string BackupLine(const RecordedBackup& b)
{
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "backup %llu %llu %lld %lld %ld %lu ",
                  static_cast<unsigned long long>(b.device), static_cast<unsigned long long>(b.inode),
                  static_cast<long long>(b.size), static_cast<long long>(b.modified.tv_sec),
                  static_cast<long>(b.modified.tv_nsec), static_cast<unsigned long>(b.owner));
    return numbers + Escape(b.file) + " " + Escape(b.backup) + "\n";
}

bool ReadRecord(const std::string& path, RunRecordFile& record)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    record.path = path;
    // A shared lock is refused while the run holds its exclusive one. The test comes before the
    // read: the other way round, a run that finished in between would show neither lock nor end
    // and pass for a killed one.
    record.running = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    std::string text;
    char block[65536];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(n));
    close(fd);
    if (text.compare(0, sizeof kHeader - 1, kHeader) != 0)
        return false;
    std::size_t begin = 0;
    // A last line without its line break, as a write cut short leaves it, is not taken.
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        std::istringstream line(text.substr(begin, end - begin));
        std::string word;
        line >> word;
        if (word == "recurse") {
            line >> record.recurse;
        } else if (word == "folder") {
            line >> word;
            record.folders.push_back(Unescape(word));
        } else if (word == "backup") {
            RecordedBackup backup;
            long long size = 0, seconds = 0, nanoseconds = 0;
            unsigned long long device = 0, inode = 0;
            unsigned long owner = 0;
            std::string file, copy;
            // A line with a field missing or unreadable is passed over, and the lines after it
            // still count.
            if (!(line >> device >> inode >> size >> seconds >> nanoseconds >> owner >> file >> copy))
                continue;
            backup.device = static_cast<dev_t>(device);
            backup.inode = static_cast<ino_t>(inode);
            backup.size = static_cast<off_t>(size);
            backup.modified = {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
            backup.owner = static_cast<uid_t>(owner);
            backup.file = Unescape(file);
            backup.backup = Unescape(copy);
            record.backups.push_back(std::move(backup));
        } else if (word == "end") {
            record.finished = true;
        }
    }
    return true;
}

}  // namespace

std::string RunRecordFolder()
{
    return StateFolder() + "/Marrowby/runs";
}

std::vector<RunRecordFile> ReadRunRecords()
{
    std::vector<RunRecordFile> records;
    const std::string folder = RunRecordFolder();
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return records;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name.size() > sizeof kExtension - 1 &&
            name.compare(name.size() - (sizeof kExtension - 1), std::string::npos, kExtension) == 0)
            names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());  // oldest first
    for (const std::string& name : names) {
        RunRecordFile record;
        if (ReadRecord(folder + "/" + name, record))
            records.push_back(std::move(record));
    }
    return records;
}

std::vector<std::string> AbsoluteFolders(const std::vector<std::string>& folders)
{
    std::vector<std::string> out;
    for (const std::string& folder : folders) {
        // A folder that cannot be resolved, for instance one that is gone, is dropped from the
        // result.
        char* resolved = realpath(folder.c_str(), nullptr);
        if (resolved) {
            out.emplace_back(resolved);
            std::free(resolved);
        }
    }
    return out;
}

bool InScope(const std::string& path, const std::vector<std::string>& folders, bool recurse)
{
    // For a file right under the root, such as "/x", rfind gives 0, and the 1 makes the folder "/"
    // and not empty.
    const std::string folder = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    for (const std::string& mine : folders)
        if (folder == mine || (recurse && Within(folder, mine)))
            return true;
    return false;
}

// Uses the same line forms as RunRecord, so ReadRecord takes both. The path stays the same, and
// with it the record's place in the name order.
int WriteRunRecord(const RunRecordFile& record)
{
    std::string text = std::string(kHeader) + "\nrecurse " + (record.recurse ? "1" : "0") + "\n";
    for (const std::string& folder : record.folders)
        text += "folder " + Escape(folder) + "\n";
    for (const RecordedBackup& b : record.backups)
        text += BackupLine(b);
    if (record.finished)
        text += "end\n";
    return WriteFileAtomically(record.path, text, 0600);
}

bool RecordConcerns(const RunRecordFile& record, const std::vector<std::string>& folders, bool recurse)
{
    for (const std::string& mine : folders) {
        for (const std::string& theirs : record.folders) {
            // Sub-folders count for the side that recurses: a recorded run over "/a" concerns a
            // run over "/a/b" if it was recursive, and otherwise does not.
            if (mine == theirs || (recurse && Within(theirs, mine)) || (record.recurse && Within(mine, theirs)))
                return true;
        }
    }
    return false;
}

RunRecord::~RunRecord()
{
    if (fd >= 0)
        close(fd);
}

// Must come before the first Add: the header is written from these fields once, when the file is
// created.
void RunRecord::Prepare(std::vector<std::string> runFolders, bool runRecurse)
{
    folders = AbsoluteFolders(runFolders);
    recurse = runRecurse;
}

int RunRecord::Create()
{
    const std::string folder = RunRecordFolder();
    if (int error = MakeFolders(folder))
        return error;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[96];
        // Twenty digits with leading zeros make the order of names the order of times. The attempt
        // number gives each try a new name, since time and process stay the same.
        std::snprintf(name, sizeof name, "/%020lld-%d-%d%s",
                      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                      static_cast<int>(getpid()), attempt, kExtension);
        path = folder + name;
        // O_EXCL refuses a name already in use. O_CLOEXEC keeps a program started meanwhile from
        // inheriting the descriptor, which would hold the lock beyond the run.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600);
        if (fd >= 0)
            break;
        if (errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    flock(fd, LOCK_EX);
    std::string header = std::string(kHeader) + "\nrecurse " + (recurse ? "1" : "0") + "\n";
    for (const std::string& folder : folders)
        header += "folder " + Escape(folder) + "\n";
    if (int error = WriteAll(fd, header))
        return error;
    // The record's name must be on disk before any backup it names.
    int listing = open(RunRecordFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing >= 0) {
        fsync(listing);
        close(listing);
    }
    return 0;
}

int RunRecord::Add(const std::vector<RecordedBackup>& backups)
{
    if (backups.empty())
        return 0;
    if (fd < 0)
        if (int error = Create()) {
            // A half-made record is removed and `fd` reset, so that the next Add starts afresh.
            if (fd >= 0) {
                close(fd);
                fd = -1;
                unlink(path.c_str());
            }
            return error;
        }
    std::string lines;
    for (const RecordedBackup& b : backups) {
        // The backup's folder counts among the run's folders, also for a run that was given none.
        const std::string folder = b.backup.substr(0, std::max<std::size_t>(b.backup.rfind('/'), 1));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            lines += "folder " + Escape(folder) + "\n";
        }
        lines += BackupLine(b);
    }
    if (int error = WriteAll(fd, lines))
        return error;
    // The backups may be made only after this has returned 0, since a crash could otherwise leave
    // a backup that no record names.
    return fdatasync(fd) == 0 ? 0 : errno;
}

void RunRecord::Finish()
{
    if (fd < 0)
        return;
    // If this write fails, the record stays without its end and reads as broken off once the lock
    // is gone.
    if (WriteAll(fd, "end\n") == 0)
        fdatasync(fd);
    close(fd);
    fd = -1;
}
