#pragma once
// TGrepTextSeek searches one text file at a time for one search string, plain or a regular
// expression, line by line, and hands every matching line to its owner through ReportLine: the
// line as read and where each match lies in it. One object serves many files and many runs; it
// owns its line reader, so that several seeks can search at the same time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <regex.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/KeepOptions.h"
#include "search/BackReferenceFilter.h"
#include "search/FoldedUtf8Search.h"
#include "search/LineMatchFinder.h"
#include "search/LiteralScanner.h"
#include "search/RegexCallThread.h"
#include "search/StarredLiteralSearch.h"
#include "output/MarkedText.h"
#include "text/LineReader.h"
#include "text/TextEncoding.h"
#include "text/TextFormat.h"

enum SeekOption : std::uint32_t {
    IgnoreCase = 0x1,    // letters match either case
    WholeWord = 0x2,     // neither the character before nor the one after a match is a word character
    AsciiOnly = 0x4,     // do not examine the format; an unknown format is taken as Ascii
    FilenameOnly = 0x8,  // stop after the first matching line; a plain search reports it without text
    RegExpr = 0x10,      // the search string is a regular expression
    KeepOpen = 0x20,     // Search leaves the file open
    AllLines = 0x40,     // report every line, also lines without a match
};


// The longest line handed to ReportLine, and the room the line readers are given.
inline constexpr int kMaxLineLength = 8191;
inline constexpr int kLineBufferSize = kMaxLineLength + 1;

struct TSeekReport {
    std::int32_t matchCount = 0;   // matches on this line (0 for AllLines lines and error reports)
    std::int32_t lineNo = 0;       // 1-based line number in the file (0 in an error report)
    std::int32_t fileIndex = 0;    // index of the file's name in fileList
    std::int32_t matchLineNo = 0;  // ordinal among the file's matching lines, when matchCount > 0
    // The line as read, without its line end (a 16-bit line through the low-order byte of each
    // character), and where each match lies in it, left to right.
    std::string_view line;
    std::span<const MatchRange> matches;
    LineSpan span;                 // where the line lies in its file
    std::size_t readLength = 0;    // the line's length as read, its 0 bytes and what follows included
    bool cut = false;              // the reader cut the line here: a piece of it follows
    bool withText = true;          // false for the one report of a plain FilenameOnly file
    bool truncated = false;        // the line's entry is cut to 8191 characters
    const char* text = nullptr;    // the message of an error report (lineNo 0)
    // From the replace engine: the rewritten line and where each replacement lies in it.
    std::string_view newLine;
    std::span<const MatchRange> newMatches;
};

// The marked text of a report's line (MarkedText.h), cut when the report says so; empty for a
// report without text. The one place where a line and its matches become an entry's text. With
// `highlights` false, for a list that shows none, the text holds no marks: exactly the bytes of
// the marked text read without them, at less cost.
void AppendReportText(const TSeekReport& report, std::string& out, bool highlights = true);
// The same for the rewritten line of a replacement report (never cut).
void AppendReportNewText(const TSeekReport& report, std::string& out, bool highlights = true);

// The line that says a file was not searched past line `lineNo` because the library did not
// decide that line in time.
std::string LineTookTooLong(std::string_view path, int lineNo);

// Copies marked text to `out` without its markers, the line's own bytes 1 to 4 and a leading
// kind byte; with a null `out` it works in place. Returns the result.
char* StripMarkers(const char* line, char* out);

class TGrepTextSeek {
public:
    using ByteTest = bool (*)(TGrepTextSeek* self, unsigned char c);
    using MatchTest = bool (*)(TGrepTextSeek* self, unsigned char last, const unsigned char* at);

    TGrepTextSeek(const char* searchString = nullptr, const char* fileName = nullptr, std::uint32_t options = 0);
    virtual ~TGrepTextSeek();
    TGrepTextSeek(const TGrepTextSeek&) = delete;
    TGrepTextSeek& operator=(const TGrepTextSeek&) = delete;

    virtual bool Open(const char* fileName, const char* searchString, std::uint32_t options);
    virtual bool ReportLine(const TSeekReport& report) = 0;
    virtual std::int32_t Search(const char* fileName, const char* searchString, std::uint32_t options);
    virtual const char* GetSearchString();
    virtual const char* SetFileName(const char* fileName);
    virtual int FormatSummary(char* buffer, int filesSearched) = 0;
    virtual void ShowProgress(int lineCount) = 0;
    // Whether ShowProgress is wanted every 256 lines; when not, it comes far more seldom.
    virtual bool ProgressFollowed() const { return true; }
    // Called when a run over many files ends (completed or stopped), before its summary: work
    // held back for the run's files is done now.
    virtual void EndOfRun() {}

    const char* SetSearchString(const char* text);
    // Whether a search with the string prepared may call the regular-expression library, whose
    // calls cannot be cut short: a regular expression that is not a set of fixed strings in
    // every form a file can ask for.
    bool MayCallLibrary() const
    {
        return (options & RegExpr) && (plainAlternatives.empty() || !textIsAscii || patternNeedsCharacters);
    }
    // Prepares the search string set last for every kind of file in turn (each encoding, UTF-8
    // matched byte by byte and character by character), as a run's files would one by one: all
    // the library is ever asked to compile for it. Leaves the seek prepared for no file.
    void PrepareEveryForm();
    bool Close();

    unsigned char firstChar = 0;
    unsigned char lastChar = 0;
    std::int32_t totalMatches = 0;
    std::int32_t fileMatches = 0;
    std::int32_t filesMatched = 0;
    std::int32_t matchingLines = 0;
    std::int32_t fileIndex = 0;
    std::vector<std::string> fileList;
    std::vector<char> lineBuffer;  // room for a 16-bit line read through its low bytes
    std::vector<MatchRange> matchRanges;  // the matches of the line being scanned
    LineReader lineReader;         // reads the current file
    // The plain search's tests: can a byte start a match, and does a match start here. Derived
    // classes may call them; the scan itself finds such places with plainScanner, which applies
    // the same comparisons many bytes at a time.
    ByteTest firstCharTest = nullptr;
    MatchTest matchTest = nullptr;
    char* searchString = nullptr;
    char* fileName = nullptr;
    std::uint32_t searchLength = 0;
    std::uint32_t searchCapacity = 0;
    re_pattern_buffer pattern{};
    re_registers registers{};
    // Set by the owner, also from another thread, to end the current file at the next line.
    std::atomic<bool> stopRequested{false};
    TextFormat format = 0;
    std::uint32_t options = 0;
    int fd = -1;
    int readWidth = 1;             // bytes per character of the current file: 1, or 2 for 16-bit text
    // The encoding of the current file's lines (a 16-bit line as read: Latin-1), which the
    // search string (UTF-8, or bytes) is converted into before the file is searched.
    TextEncoding encoding = TextEncoding::Utf8;
    // The plain search string as the current file holds it; `fileSearchPossible` is false when
    // one of its characters does not exist in the file's encoding (then nothing matches).
    std::string fileSearchText;
    bool fileSearchPossible = true;
    // The first bytes of the file as the owner's format check read them, or null; the next
    // Search starts reading from them and clears the pointer.
    FormatProbe* probe = nullptr;
    // With back-references one line can take long: progress is then also shown after any line
    // once this many milliseconds have passed since it was last shown.
    std::int64_t slowProgressInterval = 100;

    // With watchLibraryCalls set, a call into the regular-expression library records when it began
    // (milliseconds of the steady clock, never 0) in libraryCallStart until it returns, and the
    // number of the line it searches (of the first line, for a stretch of lines) in
    // libraryCallLine, so that another thread can tell a call that does not return.
    bool watchLibraryCalls = false;
    std::atomic<std::int64_t> libraryCallStart{0};
    std::atomic<std::int32_t> libraryCallLine{0};

    // With this set, every call into the regular-expression library runs on a thread of its own
    // while this function is asked, every few milliseconds, whether to go on waiting for it (it
    // may let a window's events through). A call it gives up on ends the file: see
    // LibraryCallGivenUp. The scans that save library calls with patterns of their own are not
    // used then.
    TRegexCallThread::KeepWaiting libraryCallWait;

    // Adds a name to fileList and returns its index.
    int AddFileName(const char* name);

protected:
    // A marked line longer than 8192 bytes is cut for its report (and flagged `truncated`);
    // a derived class that needs every line whole clears this.
    bool cutLongReports = true;

    // The report of a matching line carries the line's bytes as they stand in the file (its
    // line end included) in `lineBytes`; a derived class that rewrites lines sets this.
    bool keepLineBytes = false;
    std::string lineBytes;

    // An empty match of a regular expression is a place between two characters (where a
    // replacement inserts its text), not the character after it; an empty match right where
    // the match before it ended does not count. A derived class that replaces sets this.
    bool emptyMatchesArePlaces = false;

    // With this set, the groups of each regular-expression match are kept in groupRanges: nine
    // per match, in the order of matchRanges; a group that took no part is kNoGroup.
    bool keepGroups = false;
    static constexpr MatchRange kNoGroup = kNoGroupRange;
    static constexpr std::size_t kGroupsPerMatch = kGroupsKeptPerMatch;
    std::vector<MatchRange> groupRanges;

    // What happens to a line longer than the reader's limit, which the reader hands over in
    // pieces: its pieces are searched (and reported) one by one, the line is passed over, or
    // the file ends there.
    enum class LongLineAction { SearchPieces, PassOver, EndFile };
    // Called at the first piece of such a line (lineReader.LastSpan() is that piece's).
    virtual LongLineAction MeetLongLine(int /*lineNo*/) { return LongLineAction::SearchPieces; }
    // Whether MeetLongLine is asked about every such line, also one in which no match can
    // begin; a search that reads the pieces need only see the lines that can hold one.
    virtual bool MeetsEveryLongLine() const { return false; }

    // A call into the library on line `lineNo` was given up (libraryCallWait said so): the file
    // ends after this, without the rest of its lines. stopRequested tells whether a stop was
    // asked for meanwhile.
    virtual void LibraryCallGivenUp(int /*lineNo*/) {}

    // Whether `text` (a line as a whole, `length` bytes) holds a match; also when the library
    // failed on it (reported). Overwrites matchRanges.
    bool HoldsMatch(const char* text, std::size_t length);

    // Hands one scanned line (its matches in matchRanges) to ReportLine and keeps the counters;
    // false ends the file.
    bool ReportScannedLine(const char* line, std::size_t length, int matches, int lineNo);

private:
    struct LineCursor {
        int count = 0;                  // lines (and pieces of cut lines) read
        int progressShown = -1;         // the count at which progress was last shown
        int lineNo = 0;                 // number of the current line in the file
        bool continuesCutLine = false;  // the next piece belongs to the current line
        bool passingOver = false;       // the pieces of the current line are not searched
    };

    // The next line, or null at the end of the file or when a stop was requested at a progress
    // point (every 256 lines; with `progressAtZero` also before the first line).
    char* NextLine(LineCursor& cursor, bool progressAtZero);
    bool ProgressDue(const LineCursor& cursor, bool progressAtZero) const;
    void ReleaseSearchString();
    const char* PrepareSearchString();
    bool PlainLoop();
    int RegexLoop();
    int FindPlainMatches(const char* line, std::size_t length);
    regoff_t SearchLine(const char* text, std::size_t length, std::size_t start);
    regoff_t FindPlainAlternative(const char* text, std::size_t length, std::size_t start);
    regoff_t LibraryCall(const char* text, std::size_t length, std::size_t start, bool anchored,
                         re_registers* groups = nullptr);
    regoff_t WaitedLibraryCall(const char* text, std::size_t length, std::size_t start, bool anchored,
                               re_registers* groups);
    void MarkLibraryCall(bool entering);
    bool FindRegexMatches(const char* line, std::size_t length, int& matches, bool firstFound);
    bool WaitedLineMatches(const char* text, std::size_t length, int& matches);
    // Whether lines are searched on the call thread: not for a pattern of fixed strings, which
    // is found without the library.
    bool LinesGoToCallThread() const { return libraryCallWait && plainAlternatives.empty(); }
    TRegexCallThread& CallThread();
    void GiveUpLibraryCall(int lineNo);
    // What the reader told of a line that is reported later than it was read.
    struct ReadLine {
        int lineNo = 0;
        LineSpan span;
        std::size_t readLength = 0;
        bool cut = false;
        std::size_t bytesOffset = 0;  // its bytes in batchedBytes, when they are kept
        std::size_t bytesSize = 0;
    };
    bool BatchLine(const char* line, std::size_t length, int lineNo);
    bool FlushBatch();
    bool ReportLineRead(const char* line, std::size_t length, int matches, const ReadLine& read, bool batched);
    LineMatchRules MatchRules() const;
    void ReportLibraryFailure();
    bool ReportReadFailure();
    bool LiteralsRemain(const char* text, std::size_t size) const;
    bool CompileSearchPattern(const char* text, bool characters, char* message);
    bool PrepareForFile(bool utf8Content);
    int FindFoldedMatches(const unsigned char* line, std::size_t length);

    static std::size_t FindPlainCandidate(void* context, const char* text, std::size_t size);
    static std::size_t FindRegexCandidate(void* context, const char* text, std::size_t size);
    static std::size_t FindFoldedCandidate(void* context, const char* text, std::size_t size);
    static std::size_t FindNoCandidate(void* context, const char* text, std::size_t size);

    bool patternCompiled = false;
    std::size_t matchStart = 0;  // the match SearchLine found last
    std::size_t matchEnd = 0;
    // A match in a stretch of lines bounds the matches of each line, and searching many lines at
    // once costs no more than searching them one by one: no text anchors, no back-references.
    bool regexScansInBulk = false;
    bool regexMayAnchorAtEnd = false;        // the pattern holds a '$'
    bool regexMayBeSlow = false;             // back-references: one line can take long
    std::int64_t progressTime = 0;           // when progress was last shown (for slow patterns)
    std::size_t (*skipFinder)(void*, const char*, std::size_t) = nullptr;  // for the current file, or null
    LiteralScanner plainScanner;                 // finds the plain search string, in lines and in bulk
    std::vector<LiteralScanner> requiredLiterals;  // strings every regular-expression match holds
    // A pattern of fixed strings joined by "\\|" (in bytes): the strings and their lengths, which
    // find its matches without the library.
    std::vector<std::pair<LiteralScanner, std::size_t>> plainAlternatives;
    StarredLiteralSearch starredLiteral;  // finds the matches of "[a-z]*tion" and the like itself
    BackReferenceFilter backReferenceFilter;  // passes over lines a back-reference pattern cannot match
    // What the search is prepared for: 0 the search string's own bytes, else a key of the
    // file's encoding and of whether UTF-8 is matched character by character; -1 nothing yet.
    int preparedKey = 0;
    bool textIsAscii = true;           // the search string is ASCII: the same in every encoding
    bool patternNeedsCharacters = false;  // NeedsCharacterMatching(search string)
    bool regexCharacters = false;      // the pattern in force matches UTF-8 characters
    bool filePatternFailed = false;    // a pattern converted for a file's encoding did not compile
    bool libraryCallGivenUp = false;   // a library call of the current file was given up
    std::unique_ptr<TRegexCallThread> callThread;  // runs the library calls under libraryCallWait
    // Under libraryCallWait, the lines that wait to be searched on the call thread in one batch
    // (their text is in the thread's batch), and whether the library failed on one of them.
    std::vector<ReadLine> batchedLines;
    std::string batchedBytes;
    bool batchFailed = false;
    bool foldUtf8 = false;             // plain, ignoring case in UTF-8 beyond ASCII: foldedSearch
    FoldedUtf8Search foldedSearch;
};
