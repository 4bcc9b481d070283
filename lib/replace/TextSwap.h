#pragma once
// TTextSwap replaces the search expression by a replacement text in the files of a search run.
// It is a text seek: the run hands it each file (format and open descriptor set), it finds the
// matching lines, builds each of them anew and puts the rewritten file in place of the original,
// keeping the original as a backup while it does so (and afterwards, when rollback is allowed).
//
// A rewritten file differs from the original only in the substitutions: every line without one
// is copied byte for byte from the original, a changed line keeps its own line end, and a line
// break that the replacement inserts takes the line end the file uses (its first one). A line
// with a substitution that cannot be written back exactly (a 16-bit character above 0xFF, a NUL
// byte) leaves the whole file unchanged, with an error entry; so does a line longer than the
// reader's limit that holds a match anywhere, which is searched whole for it.
//
// Matches are found in each line as a regular expression's own search finds them from the end
// of the match before: an empty match is a place where the replacement is inserted, and the
// search goes on one character further. The changed lines of a file are listed when the file has
// been written: a file abandoned (Abort, a failure) lists nothing but the reason.
//
// Nothing is written for a file without a substitution: the temporary file is created when the
// first changed line is known, the stretch before it is copied from the original, and so on.

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "replace/ReplacementText.h"
#include "replace/RunRecord.h"
#include "search/GrepTextSeek.h"

class FileRewrite;
class RewriteBatch;
enum class RewriteStep;

// Bits added to the SeekOption bits in the same options word.
enum SwapOption : std::uint32_t {
    ConfirmEach = 0x80,       // ask (ConfirmSwap) before each substitution
    NewlinesInOutput = 0x100, // backslash and 'n' in the replacement stand for a line break
    ListSwaps = 0x200,        // report each changed line with its replacements marked (ReportSwap)
    AllowRollback = 0x400,    // keep each file's backup after the file has been rewritten
    GroupReferences = 0x800,  // "\1" to "\9", "\&" and "\\" in the replacement (ReplacementText.h)
};

// The user's answer to a confirmation. Any other value acts as SwapAbort.
enum SwapAnswer : int {
    SwapReplace = 1,   // make this substitution
    SwapSkip = 2,      // leave this match as it is
    SwapContinue = 3,  // make this and all later substitutions of the run without asking
    SwapAbort = 4,     // abandon the current file
};

inline constexpr char kDefaultBackupExt[] = "SiftonBak";

// What settling the backups did: backups deleted or files restored, and failures reported.
struct SettleResult {
    int settled = 0;
    int failed = 0;
};

class TTextSwap : public TGrepTextSeek {
public:
    // Writes one 8-bit line piece in the current file's encoding.
    using LineEncoder = void (*)(std::string& out, const char* bytes, std::size_t size, TextFormat format);

    TTextSwap(const char* searchString = nullptr, const char* swapText = nullptr, const char* fileName = nullptr,
              std::uint32_t options = 0, const char* backupExt = nullptr);
    ~TTextSwap() override;

    bool ReportLine(const TSeekReport& report) override;
    // Rewrites one file. Returns the substitutions made when the file was rewritten, else 0.
    std::int32_t Search(const char* fileName, const char* searchString, std::uint32_t options) override;
    // Asks about the match at `inLine` of the report's line; the report's newLine shows the line
    // as it would become, the replacement at `inNew`. Returns a SwapAnswer.
    virtual int ConfirmSwap(const TSeekReport& report, MatchRange inLine, MatchRange inNew);
    // Every changed line (matchCount > 0; its matches, and in newLine its replacements), and
    // messages about a file (text only, lineNo 0).
    virtual void ReportSwap(const TSeekReport& report);

    // Puts the files whose rewrites wait for a common commit in place (reporting each failure
    // as a file's own), at the latest when the run ends.
    void CommitPending();
    // Ends the run: the pending rewrites are committed and the run's record gets its end.
    void EndOfRun() override;

    // Stores the replacement text (converting "\n" with NewlinesInOutput; taking it apart with
    // GroupReferences). Returns it, or null when no memory could be had. The owner calls it
    // before each run, after setting options.
    const char* SetSwapText(const char* text);
    // Before a run with GroupReferences: false, after a message, when the replacement refers to
    // a group that the search text (a regular expression with `searchOptions`) does not have.
    bool CheckGroupReferences(const char* searchText, std::uint32_t searchOptions);

    // Deletes (commit) or puts back (restore) the backups that runs recorded in the folders of
    // the ';'-separated start paths, in sub-directories too with `recurse`. Backups no run
    // recorded are left alone. Each failure is reported (so is a start path not found).
    SettleResult SettleBackups(const char* startPaths, bool commit, bool recurse);
    // Before a replacement run over the start paths: false, after a message, when an earlier
    // run there was not finished (killed or crashed): its backups are the only way back and are
    // neither committed nor deleted. Otherwise the backups of finished earlier runs there are
    // committed, stale temporary files of ours removed, and the run's record prepared.
    bool BeginReplacement(const char* startPaths, bool recurse);

    // The backup name of a file: the name, '.' unless backupExt begins with one, backupExt.
    std::string BackupName(const std::string& file) const;
    bool IsBackupName(const std::string& file) const;

    std::string tempPath;             // the temporary file of the current file
    int tempFd = 0;                   // its descriptor; 0 when none is open
    std::int32_t fileSwaps = 0;       // substitutions written to the current file
    std::int32_t totalSwaps = 0;      // substitutions in the run; the owner sets it to 0
    std::vector<char> outLine;        // room for messages about a file
    char* swapText = nullptr;         // the replacement text as stored
    std::uint32_t swapCapacity = 0;
    std::uint32_t swapLength = 0;
    const char* backupExt = kDefaultBackupExt;
    LineEncoder writeLine = nullptr;  // the current file's encoding
    int lastAnswer = 0;               // the answer to the last confirmation of the run, or 0

protected:
    LongLineAction MeetLongLine(int lineNo) override;
    bool MeetsEveryLongLine() const override { return true; }
    void LibraryCallGivenUp(int lineNo) override;

private:
    enum class Refusal { None, Cut, Nul, Wide };

    // A changed line listed when its file has been written.
    struct HeldChange {
        TSeekReport report;
        std::string line;
        std::string newLine;
        std::vector<MatchRange> matches;
        std::vector<MatchRange> newMatches;
    };

    void ConvertLineBreaks();
    int Finish(std::uint32_t given);
    Refusal CheckLine(std::size_t length, bool cut) const;
    void RefuseFile(Refusal why, int lineNo);
    bool EncodeSwapText();
    void RefuseEncoding();
    void TakeBackCount();
    void RefuseWrite(const std::string& file);
    unsigned char Low(std::size_t unit) const;
    MatchRange BuildNewLine(std::string_view line, std::span<const MatchRange> matches,
                            const std::vector<char>& replaced, std::size_t upTo);
    MatchRange PartOfMatch(std::span<const MatchRange> matches, std::size_t k, int group) const;
    void AppendShownReplacement(std::string& out, std::string_view line, std::span<const MatchRange> matches,
                                std::size_t k) const;
    void AppendWrittenReplacement(std::string& out, std::span<const MatchRange> matches, std::size_t k) const;
    void EncodeReplacement();
    void ListChange(const TSeekReport& shown);
    void ReleaseHeldChanges();
    bool WriteChangedLine(const LineSpan& span, std::span<const MatchRange> matches, const std::vector<char>& replaced);
    bool OpenTemporaryFile();
    bool MayWrite(const std::string& file, const struct stat& info);
    void ReportFileError(unsigned code, const char* format, const char* first, const char* second = nullptr);
    void ReportFileMessage(const char* format, const std::string& file);
    void ReportCopyFailure(int error);
    void ReportCommitFailure(RewriteStep step, int error, const std::string& file, const std::string& backup,
                             const std::string& temporary);
    int HoldForCommit(std::uint32_t given, const std::string& backup);
    RecordedBackup BackupEntry(const std::string& backup) const;
    bool RecordBackups(const std::vector<RecordedBackup>& backups);
    void NoteRewritten(const std::string& target, bool committed);

    // A rewrite held for a common commit.
    struct PendingFile {
        std::string file;
        std::string backup;
        std::int32_t swaps;
        RecordedBackup entry;
    };

    std::unique_ptr<FileRewrite> temp;  // opened at the first changed line of a file
    // Without confirmation, finished rewrites wait here to be committed together.
    std::unique_ptr<RewriteBatch> batch;
    std::vector<PendingFile> pending;   // in the order of the batch
    std::pair<dev_t, ino_t> currentId{};  // the current file's device and inode
    struct stat source {};              // the current file as it was opened (fstat)
    bool sourceKnown = false;
    std::uint64_t copiedUpTo = 0;       // the original's bytes up to here are in the temporary file
    std::int32_t countedThisFile = 0;   // added to totalSwaps for the current file
    bool fileFailed = false;            // the current file is abandoned
    bool writeRefused = false;          // the current file may not be written
    std::string newBytes;               // the current changed line as it will stand in the file
    std::string newLine;                // and as it is shown (8-bit)
    std::vector<MatchRange> newRanges;  // where the replacements lie in newLine
    ReplacementText replacement;        // the replacement text in its pieces
    std::vector<std::string> filePieces;     // its plain pieces in the current file's characters
    std::vector<std::string> encodedPieces;  // and as the current file's bytes
    std::string lineEnd;                // the current file's line end, once a replacement needs it
    std::vector<HeldChange> held;       // changed lines of the current file not listed yet
    std::size_t heldBytes = 0;          // the size of the lines held for the current file
    std::int32_t listedLines = 0;       // changed lines of the current file listed (or held)
    // Files this run has rewritten (before and after), the ends of their names, and those
    // still waiting for the common commit: a file reached again through a link is passed over,
    // another hard-linked name of it is rewritten as a file of its own.
    std::set<std::pair<dev_t, ino_t>> rewrittenIds;
    std::set<std::string> rewrittenTargets;
    std::set<std::pair<dev_t, ino_t>> pendingIds;
    RunRecord record;                   // of the backups this run keeps
    bool recordFailed = false;
    std::map<dev_t, bool> readOnlyVolumes;  // file systems of this run: mounted read-only?
};
