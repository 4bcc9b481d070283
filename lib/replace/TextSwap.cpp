#include "replace/TextSwap.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "search/RegexLiterals.h"
#include "text/FileLines.h"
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
    emptyMatchesArePlaces = true;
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
    keepGroups = options & GroupReferences;
    if (options & GroupReferences)
        replacement.Parse(std::string_view(swapText, swapLength), options & NewlinesInOutput);
    if (options & NewlinesInOutput)
        ConvertLineBreaks();
    if (!(options & GroupReferences))
        replacement.SetPlain(std::string_view(swapText, swapLength));
    return swapText;
}

// Backslash-n becomes a line feed; a backslash right after another backslash of the text as
// typed is dropped instead, so that "\\n" stays the two characters '\' and 'n'.
void TTextSwap::ConvertLineBreaks()
{
    const std::string typed(swapText, swapLength);
    std::size_t out = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == '\\' && i + 1 < typed.size() && typed[i + 1] == 'n') {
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
}

bool TTextSwap::CheckGroupReferences(const char* searchText, std::uint32_t searchOptions)
{
    const int wanted = replacement.HighestGroup();
    if (wanted <= 0)
        return true;
    // Counted without compiling: the library can take very long to compile some patterns, and
    // the run compiles where it can be stopped.
    const int groups = (searchOptions & RegExpr) ? GroupCount(searchText ? searchText : "") : 0;
    if (wanted <= groups)
        return true;
    if (!(searchOptions & RegExpr))
        ReportError("The replacement text refers to group \\%d, but a plain search text has no groups; \\& stands "
                    "for the whole match",
                    wanted);
    else
        ReportError("The replacement text refers to group \\%d, but the search expression has %d group(s) "
                    "\\( \\); \\& stands for the whole match",
                    wanted, groups);
    return false;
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
    fileFailed = false;
    copiedUpTo = 0;
    lineEnd.clear();
    held.clear();
    heldBytes = 0;
    listedLines = 0;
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

// The current file stays as it was: nothing of it is counted or listed.
void TTextSwap::TakeBackCount()
{
    totalSwaps -= countedThisFile;
    countedThisFile = 0;
    fileSwaps = 0;
    held.clear();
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
    ReleaseHeldChanges();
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
    ReleaseHeldChanges();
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

// The plain pieces of the replacement text in the current file's encoding (one byte per
// character in 16-bit files, as lines are read there) into filePieces; false when the encoding
// cannot hold one of their characters, or when text that is not UTF-8 would go into a UTF-8 file.
bool TTextSwap::EncodeSwapText()
{
    const std::vector<ReplacementPiece>& pieces = replacement.Pieces();
    filePieces.assign(pieces.size(), std::string());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].group >= 0)
            continue;
        const std::string_view typed(pieces[i].text);
        if (encoding == TextEncoding::Utf8) {
            filePieces[i].assign(typed);
            if (!IsWellFormedUtf8(typed))
                return false;
        } else if (!EncodeText(typed, encoding, filePieces[i])) {
            return false;
        }
    }
    return true;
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
    // A line cut by the reader ends with the note that the list gives such a line.
    char note[64] = "";
    if (why == Refusal::Cut)
        std::snprintf(note, sizeof note, " <<----LINE TRUNCATED AT OFFSET %d", kLineBufferSize);
    FormatBounded(outLine.data(), static_cast<int>(outLine.size()),
                  "File \"%s\" has not been changed: line %d %s and could not be written back unchanged%s",
                  fileName ? fileName : "", lineNo, reason, note);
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
    newLine.clear();
    newRanges.clear();
    MatchRange current{0, 0};
    std::size_t previous = 0;
    for (std::size_t k = 0; k < matches.size() && k <= upTo; ++k) {
        newLine.append(line, previous, matches[k].start - previous);
        if (k == upTo || replaced[k]) {
            const std::size_t start = newLine.size();
            AppendShownReplacement(newLine, line, matches, k);
            newRanges.push_back({start, newLine.size()});
            if (k == upTo)
                current = newRanges.back();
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
    EncodeReplacement();
    return true;
}

// The plain pieces of the replacement in the current file's encoding; a line break in them
// becomes the line end that the file uses.
void TTextSwap::EncodeReplacement()
{
    encodedPieces.clear();
    for (const std::string& text : filePieces) {
        std::string& out = encodedPieces.emplace_back();
        std::size_t from = 0;
        for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
            writeLine(out, text.data() + from, at - from, format);
            if (lineEnd.empty())
                lineEnd = FirstLineEnd(fd, format);
            // The line end's own bytes, each written as it is.
            writeLine(out, lineEnd.data(), lineEnd.size(), static_cast<TextFormat>(format | tf::Unix));
        }
        writeLine(out, text.data() + from, text.size() - from, format);
    }
}

// The part of match `k` that a reference names: the match itself, or one of its groups (empty
// when the group took no part in the match).
MatchRange TTextSwap::PartOfMatch(std::span<const MatchRange> matches, std::size_t k, int group) const
{
    if (group == 0)
        return matches[k];
    const std::size_t index = k * kGroupsPerMatch + static_cast<std::size_t>(group - 1);
    if (index >= groupRanges.size() || groupRanges[index].start == kNoGroup.start)
        return {matches[k].start, matches[k].start};
    return groupRanges[index];
}

// The replacement of match `k` as it is shown (8-bit, a line break as a line feed).
void TTextSwap::AppendShownReplacement(std::string& out, std::string_view line, std::span<const MatchRange> matches,
                                       std::size_t k) const
{
    const std::vector<ReplacementPiece>& pieces = replacement.Pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].group < 0) {
            out += filePieces[i];
            continue;
        }
        const MatchRange part = PartOfMatch(matches, k, pieces[i].group);
        out.append(line.substr(part.start, part.end - part.start));
    }
}

// The replacement of match `k` as it is written: the plain pieces encoded, the parts of the
// match as the file holds them.
void TTextSwap::AppendWrittenReplacement(std::string& out, std::span<const MatchRange> matches, std::size_t k) const
{
    const std::size_t width = (format & tf::Unicode) ? 2 : 1;
    const std::vector<ReplacementPiece>& pieces = replacement.Pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].group < 0) {
            out += encodedPieces[i];
            continue;
        }
        const MatchRange part = PartOfMatch(matches, k, pieces[i].group);
        out.append(lineBytes, part.start * width, (part.end - part.start) * width);
    }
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
            AppendWrittenReplacement(newBytes, matches, k);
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
    const std::size_t length = report.readLength;
    if (report.matches.size() != static_cast<std::size_t>(report.matchCount)) {
        fileFailed = true;
        return false;
    }
    Refusal refusal = CheckLine(length, report.cut || span.continuesCut);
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
        ListChange(shown);
        ShowProgress(0);
    }
    if (!WriteChangedLine(span, matches, replaced)) {
        fileFailed = true;
        return false;
    }
    return true;
}

// Lists a changed line of the current file. The file may still be abandoned (Abort, a line
// that cannot be written back, a failed write), so its lines wait until it has been written;
// those of a file with very many changes are listed as they come once they fill a bound.
void TTextSwap::ListChange(const TSeekReport& shown)
{
    constexpr std::size_t kMostHeldBytes = 4u << 20;
    TSeekReport report = shown;
    // Numbered among the lines listed, so that the file's first listed line brings its location
    // (a line whose every match was skipped is not listed).
    report.matchLineNo = ++listedLines;
    if (heldBytes > kMostHeldBytes) {
        ReportSwap(report);
        return;
    }
    HeldChange& change = held.emplace_back();
    change.report = report;
    change.line = report.line;
    change.newLine = report.newLine;
    change.matches.assign(report.matches.begin(), report.matches.end());
    change.newMatches.assign(report.newMatches.begin(), report.newMatches.end());
    heldBytes += change.line.size() + change.newLine.size();
    if (heldBytes > kMostHeldBytes)
        ReleaseHeldChanges();
}

void TTextSwap::ReleaseHeldChanges()
{
    for (HeldChange& change : held) {
        TSeekReport& report = change.report;
        report.line = change.line;
        report.newLine = change.newLine;
        report.matches = change.matches;
        report.newMatches = change.newMatches;
        ReportSwap(report);
    }
    held.clear();
}

// The file stays as it was. A line the library did not decide in time is said so; after a stop
// the run itself says that it ended.
void TTextSwap::LibraryCallGivenUp(int lineNo)
{
    fileFailed = true;
    if (stopRequested)
        return;
    const std::string line = LineTookTooLong(fileName ? fileName : "", lineNo);
    TSeekReport message;
    message.text = line.c_str();
    ReportSwap(message);
}

// A line longer than the reader's limit is searched whole: a file with a match anywhere in it,
// also across a place where the reader cuts it, is left as it is with a message; without one,
// its pieces are passed over. A line too long to be searched whole counts as holding a match.
TGrepTextSeek::LongLineAction TTextSwap::MeetLongLine(int lineNo)
{
    constexpr std::size_t kLongestLineSearched = 64u << 20;
    if (fileFailed)
        return LongLineAction::EndFile;
    std::string whole;
    const WholeLine read = ReadWholeLine(fd, lineReader.LastSpan().offset, format, kLongestLineSearched, whole);
    if (read == WholeLine::Read && !HoldsMatch(whole.data(), whole.size()))
        return LongLineAction::PassOver;
    if (writeRefused)
        RefuseWrite(fileName);
    else
        RefuseFile(Refusal::Cut, lineNo);
    fileFailed = true;
    return LongLineAction::EndFile;
}
