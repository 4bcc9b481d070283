#include "replace/TextSwap.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "text/LineWriter.h"
#include "common/MiddleEllipsis.h"
#include "output/MarkedText.h"
#include "platform/FileRewrite.h"
#include "platform/FullPath.h"
#include "platform/RewriteBatch.h"
#include "text/TextEncoding.h"
#include "text/Utf8.h"

namespace {

std::string BaseName(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its folder made absolute and free of links (the name itself is kept).
std::string AbsolutePath(const std::string& path)
{
    std::vector<std::string> folder = AbsoluteFolders({FolderOf(path)});
    if (folder.empty())
        return path;
    return (folder[0] == "/" ? "" : folder[0]) + "/" + BaseName(path);
}

// The file a name finally leads to, for telling whether two names are one file.
std::string CanonicalTarget(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// Paths in messages are shortened in their middle, so that a message always fits its bound.
constexpr std::size_t kPathInMessage = 160;

std::string Shown(const std::string& path)
{
    return MiddleEllipsis(path, kPathInMessage);
}

void EncodeNarrow(std::string& out, const char* bytes, std::size_t size, TextFormat format)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\n' && !(format & tf::Unix))
            out += '\r';
        out += bytes[i];
    }
}

void EncodeWide(std::string& out, const char* bytes, std::size_t size, TextFormat format)
{
    bool bigEndian = format & tf::BigEndian;
    auto put = [&](char c) {
        if (bigEndian)
            out += '\0';
        out += c;
        if (!bigEndian)
            out += '\0';
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\n' && !(format & tf::Unix))
            put('\r');
        put(bytes[i]);
    }
}

// Whether the file system holding the open file `fd` (or `file`) is mounted read-only.
bool OnReadOnlyVolume(const std::string& file, int fd)
{
    struct statvfs volume {};
    int result = fd >= 0 ? fstatvfs(fd, &volume) : statvfs(file.c_str(), &volume);
    return result == 0 && (volume.f_flag & ST_RDONLY);
}

}  // namespace

// The write-access test on the file's status, answered as the directory enumeration answers
// it: a file whose mode grants nobody write permission counts as read-only for the superuser
// too; the superuser and the owner are answered by the owner's write bit (access lists never
// narrow the owner's rights) and by whether the file system is mounted read-only, asked once
// per file system and run; anyone else asks the system, which knows the groups and access lists.
bool TTextSwap::MayWrite(const std::string& file, const struct stat& info)
{
    if ((info.st_mode & 0222) == 0)
        return false;
    static const uid_t user = geteuid();
    if (user != 0 && info.st_uid != user)
        return access(file.c_str(), W_OK) == 0;
    if (user != 0 && !(info.st_mode & S_IWUSR))
        return false;
    auto known = readOnlyVolumes.find(info.st_dev);
    if (known == readOnlyVolumes.end())
        known = readOnlyVolumes.emplace(info.st_dev, OnReadOnlyVolume(file, fd)).first;
    return !known->second;
}

TTextSwap::TTextSwap(const char* search, const char* replacement, const char* name, std::uint32_t initialOptions,
                     const char* extension)
    : TGrepTextSeek(search, name, initialOptions), outLine(kLineBufferSize + 128, '\0')
{
    if (extension)
        backupExt = extension;
    cutLongReports = false;  // a changed line is rebuilt whole
    keepLineBytes = true;
    SetSwapText(replacement ? replacement : "");
}

TTextSwap::~TTextSwap()
{
    temp.reset();
    std::free(swapText);
}

const char* TTextSwap::SetSwapText(const char* text)
{
    if (!text)
        text = "";
    std::size_t length = std::strlen(text);
    if (length < swapCapacity) {
        std::memmove(swapText, text, length + 1);
    } else {
        auto* buffer = static_cast<char*>(std::malloc(length + 1));
        if (!buffer)
            return nullptr;
        std::memcpy(buffer, text, length + 1);
        std::free(swapText);
        swapText = buffer;
        swapCapacity = static_cast<std::uint32_t>(length + 1);
    }
    swapLength = static_cast<std::uint32_t>(length);
    rewrittenIds.clear();  // a new run begins
    rewrittenTargets.clear();
    pendingIds.clear();
    lastAnswer = 0;
    readOnlyVolumes.clear();
    recordFailed = false;
    if (!(options & NewlinesInOutput))
        return swapText;
    // Backslash-n becomes a line feed; a backslash right after another backslash of the text
    // as typed is dropped instead, so that "\\n" stays the two characters '\' and 'n'.
    std::string typed(swapText, length);
    std::size_t out = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (typed[i] == '\\' && i + 1 < length && typed[i + 1] == 'n') {
            if (i > 0 && typed[i - 1] == '\\')
                continue;  // the 'n' is copied next
            swapText[out++] = '\n';
            ++i;
            continue;
        }
        swapText[out++] = typed[i];
    }
    swapText[out] = '\0';
    swapLength = static_cast<std::uint32_t>(out);
    return swapText;
}

std::string TTextSwap::BackupName(const std::string& file) const
{
    return file + (backupExt[0] == '.' ? "" : ".") + backupExt;
}

bool TTextSwap::IsBackupName(const std::string& file) const
{
    const char* extension = backupExt[0] == '.' ? backupExt + 1 : backupExt;
    std::size_t dot = file.rfind('.');
    return dot != std::string::npos && file.compare(dot + 1, std::string::npos, extension) == 0;
}

int TTextSwap::ConfirmSwap(const TSeekReport&, MatchRange, MatchRange)
{
    return SwapReplace;
}

void TTextSwap::ReportSwap(const TSeekReport&) {}

void TTextSwap::ReportFileError(unsigned code, const char* format, const char* first, const char* second)
{
    if (second)
        ReportSysErrorCode(code, format, first, second);
    else
        ReportSysErrorCode(code, format, first);
}

std::int32_t TTextSwap::Search(const char* name, const char* text, std::uint32_t newOptions)
{
    const std::uint32_t given = newOptions == KeepOptions ? options : newOptions;
    const std::string file = name ? name : (fileName ? fileName : "");
    fileSwaps = 0;
    countedThisFile = 0;
    fileFailed = userAborted = false;
    copiedUpTo = 0;
    temp.reset();
    tempFd = 0;

    // Backups (while they are kept) and our own temporary files are never rewritten, nor is a
    // file that this run has written already (reached again through a link).
    // One status of the open file serves both tests (every path looked up costs a walk of it,
    // which is most of the run's time on a large tree).
    bool passOver = ((given & AllowRollback) && IsBackupName(file)) || IsTemporaryName(BaseName(file));
    struct stat info;
    bool known = (fd >= 0 && fstat(fd, &info) == 0) || (fd < 0 && stat(file.c_str(), &info) == 0);
    currentId = known ? std::pair{info.st_dev, info.st_ino} : std::pair<dev_t, ino_t>{};
    if (!passOver && known && rewrittenIds.count(currentId)) {
        // The same file again through a link, or another hard-linked name of it, which is
        // rewritten on its own as it still holds the old content.
        passOver = rewrittenTargets.count(CanonicalTarget(file)) > 0;
        if (!passOver && pendingIds.count(currentId)) {
            CommitPending();
            known = fd >= 0 ? fstat(fd, &info) == 0 : stat(file.c_str(), &info) == 0;
        }
    }
    source = info;
    sourceKnown = known && fd >= 0;
    if (passOver) {
        Close();
        return 0;
    }
    // Only a file that would change needs to be writable: the refusal waits for its first
    // changed line.
    writeRefused = known && !MayWrite(file, info);
    if (!known) {
        Close();
        RefuseWrite(file);
        return 0;
    }
    tempPath.clear();  // named when the first substitution opens it

    // Every match of the file is replaced, whatever a plain search would list; the file stays
    // open for the stretch after the last changed line.
    constexpr std::uint32_t kRunBits = KeepOpen | FilenameOnly;
    const std::uint32_t effective = (given | KeepOpen) & ~FilenameOnly;
    if (newOptions == KeepOptions)
        options = effective;
    TGrepTextSeek::Search(file.c_str(), text, newOptions == KeepOptions ? KeepOptions : effective);
    options = (options & ~kRunBits) | (given & kRunBits);

    int result = Finish(given);
    Close();
    return result;
}

void TTextSwap::RefuseWrite(const std::string& file)
{
    FormatBounded(outLine.data(), static_cast<int>(outLine.size()), "File \"%s\" does not have write permission",
                  file.c_str());
    TSeekReport message;
    message.text = outLine.data();
    ReportSwap(message);
}

void TTextSwap::TakeBackCount()
{
    if (!userAborted)
        totalSwaps -= countedThisFile;
    countedThisFile = 0;
    fileSwaps = 0;
}

// Puts the rewritten file in place, or abandons it.
int TTextSwap::Finish(std::uint32_t given)
{
    if (!temp) {
        if (fileFailed || stopRequested)
            TakeBackCount();
        return 0;
    }
    tempFd = 0;
    if (fileSwaps == 0 || fileFailed || stopRequested || fd < 0) {
        temp->Abandon();
        temp.reset();
        TakeBackCount();
        return 0;
    }
    // The rest of the original after the last changed line.
    if (int error = temp->CopyFrom(fd, copiedUpTo, UINT64_MAX / 2)) {
        ReportCopyFailure(error);
        temp.reset();
        TakeBackCount();
        return 0;
    }
    const std::string file = fileName;
    // A backup is made only when it is to be kept.
    const std::string backup = (given & AllowRollback) ? BackupName(file) : std::string();
    if (temp->Unnamed())
        return HoldForCommit(given, backup);
    if (!backup.empty() && !RecordBackups({BackupEntry(backup)})) {
        temp.reset();
        TakeBackCount();
        return 0;
    }
    if (int error = temp->Commit(backup)) {
        ReportCommitFailure(temp->FailedStep(), error, file, backup, temp->NameGiven());
        temp.reset();
        TakeBackCount();
        return 0;
    }
    NoteRewritten(temp->Target(), true);
    temp.reset();
    return fileSwaps;
}

// What the run's record says about the backup of the current file.
RecordedBackup TTextSwap::BackupEntry(const std::string& backup) const
{
    RecordedBackup entry;
    entry.file = AbsolutePath(temp->Target());
    entry.backup = AbsolutePath(backup);
    entry.device = source.st_dev;
    entry.inode = source.st_ino;
    entry.size = source.st_size;
    entry.modified = source.st_mtim;
    entry.owner = source.st_uid;
    return entry;
}

// The backups go into the run's record, on disk, before they are made. False after a message
// (once per run): the files then stay as they are.
bool TTextSwap::RecordBackups(const std::vector<RecordedBackup>& backups)
{
    if (!recordFailed) {
        int error = record.Add(backups);
        if (!error)
            return true;
        recordFailed = true;
        ReportFileError(static_cast<unsigned>(error),
                        "Could not record the backups of this run in \"%s\"; the files that were to be backed "
                        "up have not been changed",
                        Shown(record.Path().empty() ? RunRecordFolder() : record.Path()).c_str());
    }
    return false;
}

// The current file's rewrite is committed (or waits for the common commit).
void TTextSwap::NoteRewritten(const std::string& target, bool committed)
{
    rewrittenIds.insert(currentId);
    rewrittenTargets.insert(CanonicalTarget(target));
    struct stat info;
    if (committed && stat(target.c_str(), &info) == 0)
        rewrittenIds.insert({info.st_dev, info.st_ino});
    if (!committed)
        pendingIds.insert(currentId);
}

void TTextSwap::EndOfRun()
{
    CommitPending();
    record.Finish();
}

// A failed copy into the temporary file: the original could not be read, or the copy not written.
void TTextSwap::ReportCopyFailure(int error)
{
    ReportCommitFailure(temp->FailedStep(), error, fileName ? fileName : "", {}, {});
}

// A message about the current file without a system error: an error entry of the file.
void TTextSwap::ReportFileMessage(const char* format, const std::string& file)
{
    FormatBounded(outLine.data(), static_cast<int>(outLine.size()), format, Shown(file).c_str());
    TSeekReport message;
    message.text = outLine.data();
    ReportSwap(message);
}

// Every failure of a rewrite names its file and the step that failed; the file has not been
// changed (the lines listed for it were not written).
void TTextSwap::ReportCommitFailure(RewriteStep step, int error, const std::string& file, const std::string& backup,
                                    const std::string& temporary)
{
    auto code = static_cast<unsigned>(error);
    const std::string name = Shown(file);
    const char* what = nullptr;
    switch (step) {
    case RewriteStep::Create:
        what = "Could not create the temporary output file for \"%s\"; it has not been changed";
        break;
    case RewriteStep::Write:
        what = "Could not write the temporary output file for \"%s\"; it has not been changed";
        break;
    case RewriteStep::Read:
        what = "Could not read \"%s\"; it has not been changed";
        break;
    case RewriteStep::Sync:
        what = "Could not flush the temporary output file for \"%s\" to disk; it has not been changed";
        break;
    case RewriteStep::Close:
        what = "Could not close the temporary output file for \"%s\"; it has not been changed";
        break;
    case RewriteStep::Name:
        what = "Could not name the temporary output file for \"%s\"; it has not been changed";
        break;
    case RewriteStep::Owner:
        what = "The owner and group of \"%s\" could not be kept; it has not been changed";
        break;
    case RewriteStep::Attributes:
        what = "The extended attributes or access list of \"%s\" could not be copied; it has not been changed";
        break;
    case RewriteStep::Link:
        return ReportFileMessage("\"%s\" is reached through a symbolic link of another user; it has not been changed",
                                 file);
    case RewriteStep::Verify:
        return ReportFileMessage(
            "\"%s\" was changed by another program while it was being rewritten; it has not been changed", file);
    case RewriteStep::Backup:
        ReportFileError(code, "Could not create a backup of the file \"%s\".  Tried to create backup file \"%s\"",
                        name.c_str(), Shown(backup).c_str());
        return;
    case RewriteStep::Rename:
        ReportFileError(code,
                        "Could not rename the temporary file \"%s\" containing the text substitutions to the "
                        "original filename \"%s\"",
                        Shown(temporary).c_str(), name.c_str());
        return;
    }
    ReportFileError(code, what, name.c_str());
}

// Hands the finished rewrite of the current file to the batch; it is put in place with the
// others when the batch is full or the run ends. Until then the file counts as rewritten.
int TTextSwap::HoldForCommit(std::uint32_t given, const std::string& backup)
{
    if (!batch)
        batch = std::make_unique<RewriteBatch>();
    RecordedBackup entry = backup.empty() ? RecordedBackup{} : BackupEntry(backup);
    if (int error = batch->Add(temp, backup, (given & AllowRollback) != 0)) {
        ReportCommitFailure(temp->FailedStep(), error, fileName, backup, {});
        temp.reset();
        TakeBackCount();
        return 0;
    }
    pending.push_back({fileName, backup, fileSwaps, std::move(entry)});
    // Reached again through a link before the commit, the file is still the original.
    NoteRewritten(fileName, false);
    const std::int32_t swaps = fileSwaps;
    if (batch->Full())
        CommitPending();
    return swaps;
}

void TTextSwap::CommitPending()
{
    if (!batch || batch->Empty())
        return;
    std::vector<RecordedBackup> backups;
    for (const PendingFile& file : pending)
        if (!file.backup.empty())
            backups.push_back(file.entry);
    if (!backups.empty() && !RecordBackups(backups)) {
        batch->Abandon();
        for (const PendingFile& file : pending)
            totalSwaps -= file.swaps;
        pending.clear();
        pendingIds.clear();
        return;
    }
    batch->Commit([this](std::size_t index, const FileRewrite& rewrite, int error) {
        const PendingFile& file = pending[index];
        if (error) {
            ReportCommitFailure(rewrite.FailedStep(), error, file.file, file.backup, rewrite.NameGiven());
            totalSwaps -= file.swaps;
            return;
        }
        struct stat info;
        if (stat(rewrite.Target().c_str(), &info) == 0)
            rewrittenIds.insert({info.st_dev, info.st_ino});
    });
    pending.clear();
    pendingIds.clear();
}

unsigned char TTextSwap::Low(std::size_t unit) const
{
    if (!(format & tf::Unicode))
        return static_cast<unsigned char>(lineBytes[unit]);
    return static_cast<unsigned char>(lineBytes[2 * unit + ((format & tf::BigEndian) ? 1 : 0)]);
}

TTextSwap::Refusal TTextSwap::CheckLine(std::size_t length, bool cut) const
{
    if (cut)
        return Refusal::Cut;
    const bool wide = format & tf::Unicode;
    const std::size_t highIndex = (format & tf::BigEndian) ? 0 : 1;
    for (std::size_t i = 0; i < length; ++i) {
        if (wide && lineBytes[2 * i + highIndex] != 0)
            return Refusal::Wide;
        if (Low(i) == 0)
            return Refusal::Nul;
    }
    return Refusal::None;
}

// The replacement text in the current file's encoding (one byte per character in 16-bit
// files, as lines are read there) into fileSwapText; false when the encoding cannot hold one of
// its characters, or when text that is not UTF-8 would go into a UTF-8 file.
bool TTextSwap::EncodeSwapText()
{
    const std::string_view typed(swapText ? swapText : "", swapLength);
    if (encoding == TextEncoding::Utf8) {
        fileSwapText.assign(typed);
        return IsWellFormedUtf8(typed);
    }
    return EncodeText(typed, encoding, fileSwapText);
}

void TTextSwap::RefuseEncoding()
{
    const char* name = encoding == TextEncoding::Utf8           ? "UTF-8"
                       : encoding == TextEncoding::CodePage1252 ? "8-bit (Windows-1252)"
                                                                : "16-bit (Latin characters only)";
    FormatBounded(outLine.data(), static_cast<int>(outLine.size()),
                  "File \"%s\" has not been changed: its %s text cannot hold every character of the replacement text",
                  fileName ? fileName : "", name);
    TSeekReport message;
    message.text = outLine.data();
    ReportSwap(message);
    fileFailed = true;
}

void TTextSwap::RefuseFile(Refusal why, int lineNo)
{
    const char* reason = why == Refusal::Cut   ? "is longer than 8191 characters"
                         : why == Refusal::Nul ? "holds a NUL byte"
                                               : "holds a character above 0xFF";
    FormatBounded(outLine.data(), static_cast<int>(outLine.size()),
                  "File \"%s\" has not been changed: line %d %s and could not be written back unchanged",
                  fileName ? fileName : "", lineNo, reason);
    TSeekReport message;
    message.text = outLine.data();
    ReportSwap(message);
    fileFailed = true;
}

// Builds the new line as shown into newLine: the matches before `upTo` as decided, then, when
// `upTo` is a match, its replacement and the rest of the line as it stands. The replacements
// made go into newRanges; returns where the one of match `upTo` lies.
MatchRange TTextSwap::BuildNewLine(std::string_view line, std::span<const MatchRange> matches,
                                   const std::vector<char>& replaced, std::size_t upTo)
{
    const std::string_view swap(fileSwapText);
    newLine.clear();
    newRanges.clear();
    MatchRange current{0, 0};
    std::size_t previous = 0;
    for (std::size_t k = 0; k < matches.size() && k <= upTo; ++k) {
        newLine.append(line, previous, matches[k].start - previous);
        if (k == upTo || replaced[k]) {
            newRanges.push_back({newLine.size(), newLine.size() + swap.size()});
            if (k == upTo)
                current = newRanges.back();
            newLine += swap;
        } else {
            newLine.append(line, matches[k].start, matches[k].end - matches[k].start);
        }
        previous = matches[k].end;
    }
    newLine.append(line, previous);
    return current;
}

bool TTextSwap::OpenTemporaryFile()
{
    temp = std::make_unique<FileRewrite>(fileName);
    if (sourceKnown)
        temp->SetSource(source);
    // Asked about each substitution, the user sees each file done before the next; else the
    // rewrites are committed together.
    const int error = (options & ConfirmEach) ? temp->Open(kTempPrefix) : temp->OpenUnnamed(kTempPrefix);
    if (error) {
        ReportCommitFailure(temp->FailedStep(), error, fileName, {}, {});
        temp.reset();
        return false;
    }
    tempPath = temp->TempPath();
    writeLine = (format & tf::Unicode) ? EncodeWide : EncodeNarrow;
    encodedSwap.clear();
    writeLine(encodedSwap, fileSwapText.data(), fileSwapText.size(), format);
    return true;
}

// Writes the stretch of the original before the line, then the line with its substitutions.
bool TTextSwap::WriteChangedLine(const LineSpan& span, std::span<const MatchRange> matches, const std::vector<char>& replaced)
{
    if (!temp && !OpenTemporaryFile())
        return false;
    tempFd = temp->Descriptor();
    std::uint64_t copied = 0;
    int error = temp->CopyFrom(fd, copiedUpTo, span.offset - copiedUpTo, &copied);
    if (!error && copied != span.offset - copiedUpTo) {
        ReportFileError(EIO, "Could not read \"%s\"; it has not been changed", Shown(fileName).c_str());
        return false;
    }
    const std::size_t width = (format & tf::Unicode) ? 2 : 1;
    newBytes.clear();
    std::size_t previous = 0;
    for (std::size_t k = 0; k < matches.size(); ++k) {
        newBytes.append(lineBytes, previous * width, (matches[k].start - previous) * width);
        if (replaced[k])
            newBytes += encodedSwap;
        else
            newBytes.append(lineBytes, matches[k].start * width, (matches[k].end - matches[k].start) * width);
        previous = matches[k].end;
    }
    newBytes.append(lineBytes, previous * width, std::string::npos);  // the rest and the line's own end
    if (!error)
        error = temp->Write(newBytes);
    if (error) {
        ReportCopyFailure(error);
        return false;
    }
    copiedUpTo = span.offset + span.size;
    return true;
}

bool TTextSwap::ReportLine(const TSeekReport& report)
{
    if (report.lineNo == 0) {  // a message about the file
        ReportSwap(report);
        return true;
    }
    if (report.matchCount == 0)
        return true;  // lines without a change are copied from the file as they stand
    if (fileFailed)
        return false;
    if (writeRefused) {
        RefuseWrite(fileName);
        fileFailed = true;
        return false;
    }
    const LineSpan& span = report.span;
    const std::size_t length = lineReader.LastLength();
    if (report.matches.size() != static_cast<std::size_t>(report.matchCount)) {
        fileFailed = true;
        return false;
    }
    Refusal refusal = CheckLine(length, lineReader.LastWasCut() || span.continuesCut);
    if (refusal != Refusal::None) {
        RefuseFile(refusal, report.lineNo);
        return false;
    }
    if (report.matchLineNo == 1 && !EncodeSwapText()) {
        RefuseEncoding();
        return false;
    }

    TSeekReport shown = report;
    const std::span<const MatchRange> matches = report.matches;
    const bool marked = options & (ConfirmEach | ListSwaps);
    std::vector<char> replaced(matches.size(), 1);
    for (std::size_t k = 0; k < matches.size(); ++k) {
        if (!(options & ConfirmEach))
            continue;
        MatchRange inNew = BuildNewLine(report.line, matches, replaced, k);
        shown.newLine = newLine;
        shown.newMatches = newRanges;
        int answer = ConfirmSwap(shown, matches[k], inNew);
        lastAnswer = answer;
        if (answer == SwapSkip) {
            replaced[k] = 0;
            --shown.matchCount;
        } else if (answer == SwapContinue) {
            options &= ~ConfirmEach;
        } else if (answer != SwapReplace) {
            userAborted = true;
            fileFailed = true;
            fileSwaps = 0;
            return false;
        }
    }
    totalSwaps += shown.matchCount;
    fileSwaps += shown.matchCount;
    countedThisFile += shown.matchCount;
    if (shown.matchCount == 0)
        return true;
    if (marked) {
        BuildNewLine(report.line, matches, replaced, matches.size());
        shown.newLine = newLine;
        shown.newMatches = newRanges;
        ReportSwap(shown);
        ShowProgress(0);
    }
    if (!WriteChangedLine(span, matches, replaced)) {
        fileFailed = true;
        return false;
    }
    return true;
}
