#include "search/GrepTextSeek.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "search/CharacterPattern.h"
#include "search/RegexLiterals.h"
#include "simd/ByteClassScan.h"
#include "search/RegexPattern.h"
#include "platform/CharTable.h"
#include "platform/SysIO.h"
#include "text/UnicodeLetters.h"
#include "text/Utf8.h"

namespace {

// Room for a 16-bit line of the longest length, read through its low bytes.
constexpr std::size_t kLineBufferBytes = kLineBufferSize;

// Lines passed over at most in one step when nobody follows the progress: a step costs far more
// than a line, and the count stays well inside an int.
constexpr std::size_t kLinesPassedWithoutProgress = std::size_t{1} << 20;

// A marked line longer than this is cut to kMaxLineLength characters for its report.
constexpr std::size_t kLongestReportedLine = 8192;

bool FirstCharExact(TGrepTextSeek* self, unsigned char c)
{
    return c == self->firstChar;
}

bool FirstCharFolded(TGrepTextSeek* self, unsigned char c)
{
    return ToUpperByte(c) == self->firstChar;
}

bool MatchExact(TGrepTextSeek* self, unsigned char last, const unsigned char* at)
{
    return last == self->lastChar && std::memcmp(at, self->fileSearchText.data(), self->fileSearchText.size()) == 0;
}

bool MatchFolded(TGrepTextSeek* self, unsigned char last, const unsigned char* at)
{
    if (ToUpperByte(last) != self->lastChar)
        return false;
    const auto* s = reinterpret_cast<const unsigned char*>(self->fileSearchText.data());
    for (std::size_t i = 0; i < self->fileSearchText.size(); ++i)
        if (ToUpperByte(at[i]) != ToUpperByte(s[i]))
            return false;
    return true;
}

// Read around every call into the library: the coarse clock (a few milliseconds apart, never
// behind by more than that) costs a fraction of the precise one, and the watches that read it
// count in tenths of seconds and more.
std::int64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

// Where the search string could begin in a stretch of text: an occurrence of it (ignoring case
// when asked); the line's own scan then applies the whole-word rule.
std::size_t TGrepTextSeek::FindPlainCandidate(void* context, const char* text, std::size_t size)
{
    auto* self = static_cast<TGrepTextSeek*>(context);
    return self->plainScanner.Find(reinterpret_cast<const unsigned char*>(text), size);
}

std::size_t TGrepTextSeek::FindFoldedCandidate(void* context, const char* text, std::size_t size)
{
    auto* self = static_cast<TGrepTextSeek*>(context);
    std::size_t end = 0;
    return self->foldedSearch.Find(reinterpret_cast<const unsigned char*>(text), size, 0, end);
}

// For a search string that the file's encoding cannot hold: no line can match.
std::size_t TGrepTextSeek::FindNoCandidate(void*, const char*, std::size_t size)
{
    return size;
}

// Where a match of the pattern could begin in a stretch of text. With fixed strings that every
// match holds, the first of them: no line before the one it stands in can hold a match. Else
// the start of the first match in the stretch: no match inside a line of it can begin earlier.
std::size_t TGrepTextSeek::FindRegexCandidate(void* context, const char* text, std::size_t size)
{
    auto* self = static_cast<TGrepTextSeek*>(context);
    if (size == 0)
        return 0;
    if (!self->requiredLiterals.empty()) {
        std::size_t first = size;
        for (const LiteralScanner& literal : self->requiredLiterals)
            first = std::min(first, literal.Find(reinterpret_cast<const unsigned char*>(text), first));
        return first;
    }
    // A line ends at its first 0 byte and loses the carriage returns before its line feed, where
    // '$' matches; in the stretch it does not. The search stops before the first such byte, and
    // the line that holds it is read on its own.
    if (self->regexMayAnchorAtEnd)
        size = FindReturnOrZero(text, size);
    regoff_t found = self->LibraryCall(text, size, 0, false);
    if (found == -1)
        return size;
    return found < 0 ? 0 : static_cast<std::size_t>(found);
}

char* StripMarkers(const char* line, char* out)
{
    char* to = out ? out : const_cast<char*>(line);
    char* start = to;
    TMarkedTextReader reader(line);
    TMarkedPiece piece;
    while (reader.Next(piece)) {
        std::memmove(to, piece.text.data(), piece.text.size());
        to += piece.text.size();
    }
    *to = '\0';
    return start;
}

void AppendReportText(const TSeekReport& report, std::string& out, bool highlights)
{
    if (!report.withText)
        return;
    if (highlights) {
        AppendMarkedLine(out, report.line, report.matches, report.truncated ? kMaxLineLength : SIZE_MAX);
    } else if (!report.truncated) {
        AppendLineWithoutMarks(out, report.line);
    } else {
        // The cut counts the marks as well: what stays of the line depends on them.
        std::string marked;
        AppendMarkedLine(marked, report.line, report.matches, kMaxLineLength);
        AppendUnmarkedText(marked, out);
    }
}

void AppendReportNewText(const TSeekReport& report, std::string& out, bool highlights)
{
    if (highlights)
        AppendMarkedLine(out, report.newLine, report.newMatches);
    else
        AppendLineWithoutMarks(out, report.newLine);
}

std::string LineTookTooLong(std::string_view path, int lineNo)
{
    return "*** \"" + std::string(path) + "\": the regular expression took too long on line " +
           std::to_string(lineNo) + " ***";
}

TGrepTextSeek::TGrepTextSeek(const char* text, const char* name, std::uint32_t initialOptions)
{
    if (initialOptions != 0)
        options = initialOptions;
    if (text && !SetSearchString(text))
        return;
    if (name)
        SetFileName(name);
}

TGrepTextSeek::~TGrepTextSeek()
{
    std::free(searchString);
    std::free(fileName);
    if (patternCompiled)
        FreePattern(&pattern, &registers);
    Close();
}

const char* TGrepTextSeek::GetSearchString()
{
    return searchString;
}

const char* TGrepTextSeek::SetFileName(const char* name)
{
    if (name && name != fileName) {
        char* copy = strdup(name);
        if (!copy) {
            ReportOutOfMemory();
            return fileName;
        }
        std::free(fileName);
        fileName = copy;
    }
    return fileName;
}

int TGrepTextSeek::AddFileName(const char* name)
{
    fileList.emplace_back(name ? name : "");
    return static_cast<int>(fileList.size()) - 1;
}

void TGrepTextSeek::ReleaseSearchString()
{
    std::free(searchString);
    searchString = nullptr;
    searchLength = searchCapacity = 0;
    firstChar = lastChar = 0;
    firstCharTest = nullptr;
    matchTest = nullptr;
    if (patternCompiled) {
        FreePattern(&pattern, &registers);
        patternCompiled = false;
    }
}

const char* TGrepTextSeek::SetSearchString(const char* text)
{
    if (!text || !*text) {
        ReleaseSearchString();
        ReportError("A null search string has been specified");
        return nullptr;
    }
    std::size_t length = std::strlen(text);
    if (length > searchCapacity) {
        char* buffer = static_cast<char*>(std::malloc(length + 1));
        if (!buffer) {
            ReportOutOfMemory();
            return nullptr;
        }
        std::memcpy(buffer, text, length + 1);
        std::free(searchString);
        searchString = buffer;
        searchCapacity = static_cast<std::uint32_t>(length);
    } else if (text != searchString) {
        std::memmove(searchString, text, length + 1);
    }
    searchLength = static_cast<std::uint32_t>(length);
    return PrepareSearchString();
}

// Prepares the stored string for the current options: compiles it, or chooses the tests of
// the plain search.
const char* TGrepTextSeek::PrepareSearchString()
{
    preparedKey = 0;
    filePatternFailed = false;
    const std::string_view typed(searchString, searchLength);
    textIsAscii = std::all_of(typed.begin(), typed.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (options & RegExpr) {
        patternNeedsCharacters = NeedsCharacterMatching(typed);
        char message[kRegexMessageSize];
        if (!CompileSearchPattern(searchString, false, message)) {
            ReportError("%s", message);
            // A string that did not compile is not kept: nothing can search with it.
            ReleaseSearchString();
            return nullptr;
        }
        return searchString;
    }
    fileSearchText.assign(typed);
    fileSearchPossible = true;
    foldUtf8 = false;
    auto first = static_cast<unsigned char>(searchString[0]);
    auto last = static_cast<unsigned char>(searchString[searchLength - 1]);
    bool fold = options & IgnoreCase;
    firstChar = fold ? ToUpperByte(first) : first;
    lastChar = fold ? ToUpperByte(last) : last;
    firstCharTest = fold ? FirstCharFolded : FirstCharExact;
    matchTest = fold ? MatchFolded : MatchExact;
    plainScanner = LiteralScanner(std::string(searchString, searchLength), fold);
    return searchString;
}

// Compiles `text` into the pattern in force, as bytes or as UTF-8 characters, and prepares the
// scans that go with it. False when it does not compile.
bool TGrepTextSeek::CompileSearchPattern(const char* text, bool characters, char* message)
{
    if (patternCompiled)
        FreePattern(&pattern, &registers);
    patternCompiled = true;  // the pattern owns a fastmap from here on, even when compiling fails
    regexCharacters = characters;
    if (CompilePattern(&pattern, text, options & IgnoreCase, message, characters))
        return false;
    // A match inside one line is also a match in the text around it, unless the pattern
    // anchors at the start or the end of the whole text (\` and \'). Back-references can make
    // a search take time that grows steeply with the text's length: they search line by line.
    regexMayBeSlow = HoldsBackReference(text);
    regexScansInBulk = !std::strstr(text, "\\`") && !std::strstr(text, "\\'") && !regexMayBeSlow;
    regexMayAnchorAtEnd = std::strchr(text, '$') != nullptr;
    plainAlternatives.clear();
    if (!characters)
        for (std::string& alternative : PlainAlternatives(text)) {
            const std::size_t size = alternative.size();
            plainAlternatives.emplace_back(LiteralScanner(std::move(alternative), options & IgnoreCase), size);
        }
    requiredLiterals.clear();
    for (std::string& literal : RequiredLiterals(text))
        requiredLiterals.emplace_back(std::move(literal), options & IgnoreCase);
    // The starred-literal scan and the back-reference filter step over bytes; character
    // patterns are left to the library.
    if (characters) {
        starredLiteral.Reset();
        backReferenceFilter.Reset();
    } else {
        starredLiteral.Prepare(text, options & IgnoreCase);
        backReferenceFilter.Prepare(text, options & IgnoreCase);
    }
    return true;
}

void TGrepTextSeek::PrepareEveryForm()
{
    for (TextEncoding each : {TextEncoding::CodePage1252, TextEncoding::Latin1, TextEncoding::Utf8})
        for (bool utf8Content : {false, true}) {
            encoding = each;
            PrepareForFile(utf8Content);
        }
    preparedKey = -1;  // matches no file: the next one prepares again
}

// Prepares the search for the current file's encoding. A search string that is ASCII needs
// nothing, unless a pattern must match UTF-8 characters; else the string is converted into the
// file's encoding, and in UTF-8 text ignoring case beyond ASCII and patterns that take single
// characters match character by character. False when nothing can match in the file.
bool TGrepTextSeek::PrepareForFile(bool utf8Content)
{
    const bool regex = options & RegExpr;
    const bool fold = options & IgnoreCase;
    bool characters = false;
    if (encoding == TextEncoding::Utf8) {
        if (regex)
            characters = (!textIsAscii || (utf8Content && patternNeedsCharacters)) && CharacterPatternsAvailable();
        else
            characters = !textIsAscii && fold && IsWellFormedUtf8(std::string_view(searchString, searchLength));
    }
    const int key = textIsAscii && !characters ? 0 : 1 + static_cast<int>(encoding) * 2 + (characters ? 1 : 0);
    if (key == preparedKey)
        return regex ? !filePatternFailed : true;
    preparedKey = key;
    const std::string_view typed(searchString, searchLength);
    if (regex) {
        // A character the file cannot hold becomes a line feed, which no line holds.
        std::string text;
        EncodeText(typed, encoding, text, '\n');
        if (characters && fold)
            text = WidenCaseForms(text);
        char message[kRegexMessageSize];
        filePatternFailed = !CompileSearchPattern(text.c_str(), characters, message);
        return !filePatternFailed;
    }
    fileSearchPossible = EncodeText(typed, encoding, fileSearchText);
    foldUtf8 = characters;
    if (foldUtf8)
        foldedSearch.Prepare(typed);
    if (fileSearchText.empty())
        return false;
    auto first = static_cast<unsigned char>(fileSearchText.front());
    auto last = static_cast<unsigned char>(fileSearchText.back());
    firstChar = fold ? ToUpperByte(first) : first;
    lastChar = fold ? ToUpperByte(last) : last;
    plainScanner = LiteralScanner(fileSearchText, fold && !foldUtf8);
    return fileSearchPossible;
}

bool TGrepTextSeek::Open(const char* name, const char* text, std::uint32_t newOptions)
{
    bool optionsChanged = false;
    if (newOptions != KeepOptions && newOptions != options) {
        options = newOptions;
        optionsChanged = true;
    }
    if (text && (!searchString || std::strcmp(text, searchString) != 0))
        SetSearchString(text);
    else if (optionsChanged && searchString)
        PrepareSearchString();
    if (!searchString || !*searchString) {
        ReportError("No 'grep' %s has been specified", "search string");
        return false;
    }
    if (name && (!fileName || std::strcmp(name, fileName) != 0))
        SetFileName(name);
    if (!fileName || !*fileName) {
        ReportError("No 'grep' %s has been specified", "file path");
        return false;
    }
    fileMatches = 0;
    matchingLines = 0;
    if (fd == -1) {
        fd = OpenForReading(fileName);
        if (fd < 0) {
            fd = -1;
            clSysException failure("*** Could not open input file \"%s\" ***", fileName);
            TSeekReport report;
            report.text = failure.text;
            ReportLine(report);
            return false;
        }
    }
    return true;
}

bool TGrepTextSeek::Close()
{
    if (fd == -1)
        return true;
    bool closed = close(fd) == 0;
    if (!closed)
        ReportSysError("Could not close \"%s\"", fileName ? fileName : "");
    fd = -1;
    return closed;
}

std::int32_t TGrepTextSeek::Search(const char* name, const char* text, std::uint32_t newOptions)
{
    FormatProbe* start = probe;
    probe = nullptr;
    if (!Open(name, text, newOptions)) {
        fd = -1;
        return -1;
    }
    if (format == 0) {
        ReportError("TGrepTextSeek::Search: the file format should have been ascertained by now. Please inform Marrowby");
        format = (options & AsciiOnly) ? tf::Ascii : AscertainFormat(fd, fileName, nullptr, 0, 0);
    }
    if (!(format & tf::Unsearchable)) {
        stopRequested = false;
        libraryCallGivenUp = false;
        progressTime = MonotonicMilliseconds();
        if (lineBuffer.empty()) {
            try {
                lineBuffer.resize(kLineBufferBytes);
            } catch (const std::bad_alloc&) {
                Close();
                ReportError("*** Could not allocate memory! ***");
                return -1;
            }
        }
        const bool started = start && start->size >= 0;
        if (started) {
            // Of the bytes read, the reader takes at least those examined and at most a block (a
            // reader whose blocks tests make small still meets the ends of its blocks).
            const auto read = static_cast<std::size_t>(start->size);
            const std::size_t used = std::min(read, std::max<std::size_t>(kFormatProbeSize, lineReader.blockSize));
            lineReader.Adopt(format, start->bytes, used, start->wholeFile && used == read);
            start->size = -1;
        } else {
            lineReader.Init(fd, format);
        }
        readWidth = (format & tf::Unicode) ? 2 : 1;
        encoding = EncodingOf(format, started && start->notUtf8);
        const bool searchable = PrepareForFile((format & tf::Utf8) != 0);
        skipFinder = nullptr;
        if (!(options & AllLines) && readWidth == 1) {
            if (!searchable)
                skipFinder = FindNoCandidate;
            else if (options & RegExpr)
                skipFinder = regexScansInBulk || !requiredLiterals.empty() ? FindRegexCandidate : nullptr;
            else
                skipFinder = foldUtf8 ? FindFoldedCandidate : FindPlainCandidate;
        }
        if ((options & RegExpr) && !searchable) {
            // Nothing can match: only the lines AllLines asks for are reported.
            LineCursor cursor;
            matchRanges.clear();
            while (char* line = (options & AllLines) ? NextLine(cursor, false) : nullptr)
                if (!ReportScannedLine(line, lineReader.LastLength(), 0, cursor.lineNo))
                    break;
        } else if (options & RegExpr) {
            if (RegexLoop() < 0) {
                Close();
                return -1;
            }
        } else {
            PlainLoop();
        }
        if (fileMatches > 0)
            ++filesMatched;
        if (!ReportReadFailure()) {
            Close();
            return -1;
        }
    }
    if (!(options & KeepOpen) && !Close())
        fileMatches = -1;
    return fileMatches;
}

// A read that failed part way through the file ended it early: the lines after it were not
// searched. Reports that as an error line; false when it did.
bool TGrepTextSeek::ReportReadFailure()
{
    int error = lineReader.Error();
    if (error == 0)
        return true;
    errno = error;
    clSysException failure("*** Could not read input file \"%s\" ***", fileName);
    TSeekReport report;
    report.text = failure.text;
    ReportLine(report);
    return false;
}

bool TGrepTextSeek::ReportScannedLine(const char* line, std::size_t length, int matches, int lineNo)
{
    ReadLine read;
    read.lineNo = lineNo;
    read.span = lineReader.LastSpan();
    read.readLength = lineReader.LastLength();
    read.cut = lineReader.LastWasCut();
    return ReportLineRead(line, length, matches, read, false);
}

// ReportScannedLine for a line read earlier (`batched`: its bytes in batchedBytes) or just now.
bool TGrepTextSeek::ReportLineRead(const char* line, std::size_t length, int matches, const ReadLine& read,
                                   bool batched)
{
    if (matches == 0 && !(options & AllLines))
        return true;
    TSeekReport report;
    if (line) {
        // The line ends at its first 0 byte.
        length = strnlen(line, length);
        report.line = std::string_view(line, length);
        report.matches = matchRanges;
        // Its entry, the matches marked, is cut when it would be longer than 8192 characters.
        report.truncated = cutLongReports && length + 2 * matchRanges.size() > kLongestReportedLine;
    } else {
        report.withText = false;
    }
    report.span = read.span;
    report.readLength = read.readLength;
    report.cut = read.cut;
    if (matches > 0) {
        ++matchingLines;
        report.matchLineNo = matchingLines;
        if (matchingLines == 1)
            fileIndex = AddFileName(fileName);
        if (keepLineBytes) {
            if (batched)
                lineBytes.assign(batchedBytes, read.bytesOffset, read.bytesSize);
            else
                lineReader.LastLineBytes(lineBytes);
        }
    }
    report.lineNo = read.lineNo;
    report.matchCount = matches;
    report.fileIndex = fileIndex;
    if (!ReportLine(report))
        return false;
    fileMatches += matches;
    totalMatches += matches;
    return !(matches > 0 && (options & FilenameOnly));
}

// Finds the plain matches of one line, left to right and never overlapping, into matchRanges.
// Returns the number of matches; with FilenameOnly the scan stops at the first one and no
// range is kept.
int TGrepTextSeek::FindPlainMatches(const char* line, std::size_t length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(line);
    const std::size_t n = fileSearchText.size();
    matchRanges.clear();
    if (!fileSearchPossible || n == 0)
        return 0;
    if (foldUtf8)
        return FindFoldedMatches(s, strnlen(line, length));
    if (length < n)
        return 0;
    const std::size_t lastStart = length - n;
    const bool wholeWord = options & WholeWord;
    std::size_t p = 0;
    std::size_t previousEnd = SIZE_MAX;  // a match ending here leaves an end marker before p
    std::size_t nulChecked = 0;          // the text ends at its first 0 byte
    int matches = 0;

    while (p <= lastStart) {
        // The next position where firstCharTest and matchTest both hold.
        p += plainScanner.Find(s + p, length - p);
        if (p > lastStart)
            break;
        // The bytes up to the candidate's end hold no 0 byte: a candidate equals the search string.
        // After a rejected candidate the next one may begin inside it, before nulChecked.
        if (p > nulChecked && std::memchr(s + nulChecked, 0, p - nulChecked))
            break;
        nulChecked = std::max(nulChecked, p + n);
        // A search string given as bytes that are not UTF-8 could meet a character half way.
        if (SplitsCharacter(encoding, s, length, p) || SplitsCharacter(encoding, s, length, p + n)) {
            ++p;
            continue;
        }
        if (wholeWord) {
            bool wordBefore = p != previousEnd && WordBefore(encoding, s, p);
            bool wordAfter = WordAfter(encoding, s, length, p + n);
            if (wordBefore || wordAfter) {
                ++p;
                continue;
            }
        }
        ++matches;
        if (options & FilenameOnly)
            return matches;
        matchRanges.push_back({p, p + n});
        p += n;
        previousEnd = p;
    }
    return matches;
}

// The plain matches of a UTF-8 line when case is ignored beyond ASCII: a match may differ in
// length from the search string. As FindPlainMatches otherwise.
int TGrepTextSeek::FindFoldedMatches(const unsigned char* s, std::size_t length)
{
    const bool wholeWord = options & WholeWord;
    std::size_t p = 0;
    std::size_t previousEnd = SIZE_MAX;
    int matches = 0;
    while (p < length) {
        std::size_t end = 0;
        p = foldedSearch.Find(s, length, p, end);
        if (p >= length)
            break;
        if (wholeWord && ((p != previousEnd && WordBefore(encoding, s, p)) || WordAfter(encoding, s, length, end))) {
            ++p;
            continue;
        }
        ++matches;
        if (options & FilenameOnly)
            return matches;
        matchRanges.push_back({p, end});
        p = end;
        previousEnd = p;
    }
    return matches;
}

// Progress is shown every 256 lines; with a pattern that can take long over one line, also
// after any line once a while has passed since it was last shown, so that a stop request is
// seen in time.
bool TGrepTextSeek::ProgressDue(const LineCursor& cursor, bool progressAtZero) const
{
    if (cursor.progressShown == cursor.count || (cursor.count == 0 && !progressAtZero))
        return false;
    if (cursor.count % 256 == 0)
        return true;
    return regexMayBeSlow && (options & RegExpr) && MonotonicMilliseconds() - progressTime >= slowProgressInterval;
}

char* TGrepTextSeek::NextLine(LineCursor& cursor, bool progressAtZero)
{
    for (;;) {
        if (ProgressDue(cursor, progressAtZero)) {
            cursor.progressShown = cursor.count;
            if (regexMayBeSlow)
                progressTime = MonotonicMilliseconds();
            ShowProgress(cursor.count);
        }
        // A stop is also asked for while a line is reported (when its output failed).
        if (stopRequested)
            return nullptr;
        // Lines that cannot hold a match are passed over in bulk, up to the next progress point.
        if (skipFinder && !cursor.continuesCutLine) {
            if (watchLibraryCalls)
                libraryCallLine.store(cursor.lineNo + 1, std::memory_order_relaxed);
            std::size_t upToProgress = ProgressFollowed() ? 256 - cursor.count % 256 : kLinesPassedWithoutProgress;
            std::size_t skipped = lineReader.SkipLines(kLineBufferSize, upToProgress, skipFinder, this, fd,
                                                           !MeetsEveryLongLine());
            if (skipped > 0) {
                cursor.count += static_cast<int>(skipped);
                cursor.lineNo += static_cast<int>(skipped);
                continue;
            }
        }
        char* line = lineReader.NextLine(lineBuffer.data(), kLineBufferSize, fd, readWidth);
        if (!line)
            return nullptr;
        ++cursor.count;
        const bool firstPiece = !cursor.continuesCutLine && lineReader.LastWasCut();
        if (!cursor.continuesCutLine)
            ++cursor.lineNo;  // a piece of a cut line keeps that line's number
        cursor.continuesCutLine = lineReader.LastWasCut();
        if (firstPiece) {
            // The lines before it are reported first.
            if (!FlushBatch())
                return nullptr;
            const LongLineAction action = MeetLongLine(cursor.lineNo);
            if (action == LongLineAction::EndFile)
                return nullptr;
            cursor.passingOver = action == LongLineAction::PassOver;
        }
        if (!cursor.passingOver)
            return line;
        if (!cursor.continuesCutLine)
            cursor.passingOver = false;  // the last piece of the line passed over
    }
}

bool TGrepTextSeek::PlainLoop()
{
    LineCursor cursor;
    while (char* line = NextLine(cursor, true)) {
        std::size_t length = lineReader.LastLength();
        int matches = FindPlainMatches(line, length);
        if (matches == 0 && !(options & AllLines))
            continue;
        // A plain FilenameOnly search reports its one line without text.
        const char* text = matches > 0 && (options & FilenameOnly) ? nullptr : line;
        if (!ReportScannedLine(text, length, matches, cursor.lineNo))
            break;
    }
    return true;
}

// Whether one of the strings that every match holds occurs in the text (true when there are
// no such strings).
bool TGrepTextSeek::LiteralsRemain(const char* text, std::size_t size) const
{
    if (requiredLiterals.empty())
        return true;
    const auto* data = reinterpret_cast<const unsigned char*>(text);
    for (const LiteralScanner& literal : requiredLiterals)
        if (literal.Find(data, size) < size)
            return true;
    return false;
}

// The first match of the pattern in text[start, length) as re_search finds it: its start, -1
// when there is none, or -2 when the library failed; the match in matchStart and matchEnd.
// The library is never asked for the places of groups, which are not needed: asking for them
// costs a walk back over the match, and on some patterns that walk does not end. Where the
// match ends is the length of the longest match at its start.
regoff_t TGrepTextSeek::SearchLine(const char* text, std::size_t length, std::size_t start)
{
    if (!plainAlternatives.empty())
        return FindPlainAlternative(text, length, start);
    // Both scans call the library themselves, unwatched: with calls that may be given up, only
    // the pattern itself is asked.
    const bool ownCallsOnly = static_cast<bool>(libraryCallWait);
    MarkLibraryCall(true);
    const bool mayMatch = ownCallsOnly || backReferenceFilter.MayMatch(text, length, start);
    MarkLibraryCall(false);
    if (!mayMatch)
        return -1;
    if (starredLiteral.Active() && !ownCallsOnly) {
        std::size_t end = 0;
        long found = starredLiteral.Search(text, length, start, end);
        if (found < 0)
            return -1;
        matchStart = static_cast<std::size_t>(found);
        matchEnd = end;
        return static_cast<regoff_t>(found);
    }
    auto call = [&](std::size_t from, bool anchored, re_registers* groups) {
        return LibraryCall(text, length, from, anchored, groups);
    };
    return SearchThroughLibrary(call, registers, start, matchStart, matchEnd);
}

// SearchLine for a pattern of fixed strings: the leftmost place where one of them stands, and
// there the longest of them.
regoff_t TGrepTextSeek::FindPlainAlternative(const char* text, std::size_t length, std::size_t start)
{
    const auto* data = reinterpret_cast<const unsigned char*>(text) + start;
    const std::size_t size = length - start;
    std::size_t best = size;
    std::size_t bestLength = 0;
    for (const auto& [scanner, stringLength] : plainAlternatives) {
        // A string that starts no later than the best place so far ends within this many bytes.
        const std::size_t within = std::min(size, best == size ? size : best + stringLength);
        const std::size_t at = scanner.Find(data, within);
        if (at < within && (at < best || (at == best && stringLength > bestLength))) {
            best = at;
            bestLength = stringLength;
        }
    }
    if (bestLength == 0)
        return -1;
    matchStart = start + best;
    matchEnd = matchStart + bestLength;
    return static_cast<regoff_t>(matchStart);
}

// re_search over text[start, length), or with `anchored` re_match at `start` (the length of the
// longest match there); the places of the match and its groups in `groups` when given. Runs
// under the locale the pattern was compiled for, watched when asked.
regoff_t TGrepTextSeek::LibraryCall(const char* text, std::size_t length, std::size_t start, bool anchored,
                                    re_registers* groups)
{
    if (libraryCallGivenUp)
        return -1;
    if (libraryCallWait)
        return WaitedLibraryCall(text, length, start, anchored, groups);
    const auto size = static_cast<regoff_t>(length);
    const auto from = static_cast<regoff_t>(start);
    std::optional<RegexLocaleScope> characters;
    if (regexCharacters)
        characters.emplace(true);
    MarkLibraryCall(true);
    regoff_t result = anchored ? re_match(&pattern, text, size, from, groups)
                               : re_search(&pattern, text, size, from, size - from, groups);
    MarkLibraryCall(false);
    return result;
}

TRegexCallThread& TGrepTextSeek::CallThread()
{
    if (!callThread)
        callThread = std::make_unique<TRegexCallThread>();
    return *callThread;
}

// LibraryCall on the call thread.
regoff_t TGrepTextSeek::WaitedLibraryCall(const char* text, std::size_t length, std::size_t start, bool anchored,
                                          re_registers* groups)
{
    regoff_t result = -1;
    MarkLibraryCall(true);
    const bool returned = CallThread().Call(pattern, groups, text, length, start, anchored, regexCharacters,
                                            libraryCallWait, result);
    MarkLibraryCall(false);
    if (returned)
        return result;
    GiveUpLibraryCall(libraryCallLine.load(std::memory_order_relaxed));
    return -1;
}

// A call given up took the pattern with it: the file ends, and the next one compiles the
// pattern again.
void TGrepTextSeek::GiveUpLibraryCall(int lineNo)
{
    callThread.reset();
    libraryCallGivenUp = true;
    preparedKey = -1;
    LibraryCallGivenUp(lineNo);
    stopRequested = true;
}

// FindRegexMatches on the call thread, for one line.
bool TGrepTextSeek::WaitedLineMatches(const char* text, std::size_t length, int& matches)
{
    matches = 0;
    matchRanges.clear();
    if (libraryCallGivenUp)
        return true;
    TLineBatch& batch = CallThread().Lines();
    batch.Clear();
    batch.Add(std::string_view(text, length));
    std::size_t done = 0;
    MarkLibraryCall(true);
    const bool returned =
        callThread->MatchLines(pattern, registers, regexCharacters, MatchRules(), 0, false, libraryCallWait, done);
    MarkLibraryCall(false);
    if (!returned) {
        GiveUpLibraryCall(libraryCallLine.load(std::memory_order_relaxed));
        return true;
    }
    TLineBatch::Found& found = batch.found[0];
    if (found.failed) {
        ReportLibraryFailure();
        return false;
    }
    matches = found.matches;
    matchRanges.swap(found.ranges);
    groupRanges.swap(found.groups);
    return true;
}

// Adds the line just read to the batch for the call thread; true when the batch is full.
bool TGrepTextSeek::BatchLine(const char* line, std::size_t length, int lineNo)
{
    constexpr std::size_t kBatchBytes = 256 * 1024;
    constexpr std::size_t kBatchLines = 4096;
    TLineBatch& batch = CallThread().Lines();
    if (batchedLines.empty()) {
        batch.Clear();
        batchedBytes.clear();
    }
    batch.Add(std::string_view(line, length));
    ReadLine& read = batchedLines.emplace_back();
    read.lineNo = lineNo;
    read.span = lineReader.LastSpan();
    read.readLength = lineReader.LastLength();
    read.cut = lineReader.LastWasCut();
    if (keepLineBytes) {
        lineReader.LastLineBytes(lineBytes);
        read.bytesOffset = batchedBytes.size();
        read.bytesSize = lineBytes.size();
        batchedBytes += lineBytes;
    }
    return batch.Size() >= kBatchLines || batch.text.size() >= kBatchBytes;
}

// Finds the matches of the batched lines on the call thread and reports the lines, in order.
// False when the file ends: a stop, a report that ended it, a call given up, or a failure of the
// library (batchFailed).
bool TGrepTextSeek::FlushBatch()
{
    if (batchedLines.empty())
        return true;
    bool goOn = !stopRequested;
    std::size_t first = 0;
    while (goOn && first < batchedLines.size()) {
        std::size_t done = first;
        MarkLibraryCall(true);
        const bool returned = callThread->MatchLines(pattern, registers, regexCharacters, MatchRules(), first,
                                                     options & FilenameOnly, libraryCallWait, done);
        MarkLibraryCall(false);
        TLineBatch& batch = callThread->Lines();
        for (; goOn && first < done; ++first) {
            TLineBatch::Found& found = batch.found[first];
            if (found.failed) {
                ReportLibraryFailure();
                batchFailed = true;
                goOn = false;
                break;
            }
            matchRanges.swap(found.ranges);
            groupRanges.swap(found.groups);
            const std::string_view line = batch.LineText(first);
            goOn = ReportLineRead(line.data(), line.size(), found.matches, batchedLines[first], true);
        }
        if (!returned) {
            // The thread may have finished the last line just as the wait was given up.
            GiveUpLibraryCall(batchedLines[std::min(done, batchedLines.size() - 1)].lineNo);
            goOn = false;
        }
    }
    batchedLines.clear();
    return goOn;
}

// Records that a call into the library begins or has returned, when the calls are watched.
void TGrepTextSeek::MarkLibraryCall(bool entering)
{
    if (watchLibraryCalls)
        libraryCallStart.store(entering ? std::max<std::int64_t>(MonotonicMilliseconds(), 1) : 0,
                               std::memory_order_relaxed);
}

// Finds the regular-expression matches of a line (`length` bytes) into matchRanges (and their
// groups into groupRanges when they are kept). Returns false when the library failed.
bool TGrepTextSeek::FindRegexMatches(const char* text, std::size_t length, int& matches, bool firstFound)
{
    groupRanges.clear();
    if (LinesGoToCallThread() && !firstFound)
        return WaitedLineMatches(text, length, matches);
    auto search = [&](std::size_t start, std::size_t& s, std::size_t& e) {
        const regoff_t found = SearchLine(text, length, start);
        s = matchStart;
        e = matchEnd;
        return found;
    };
    auto mayRemain = [&](std::size_t start) { return LiteralsRemain(text + start, length - start); };
    auto keep = [&](std::size_t at) {
        auto call = [&](std::size_t from, bool anchored, re_registers* groups) {
            return LibraryCall(text, length, from, anchored, groups);
        };
        KeepGroupsThroughLibrary(call, registers, at, groupRanges);
    };
    if (FindLineMatches(MatchRules(), text, length, firstFound, matchStart, matchEnd, search, mayRemain, keep,
                        matchRanges, matches))
        return true;
    ReportLibraryFailure();
    return false;
}

void TGrepTextSeek::ReportLibraryFailure()
{
    ReportError("Failed RegEx function re_search():\n%s", "Internal error");
}

LineMatchRules TGrepTextSeek::MatchRules() const
{
    LineMatchRules rules;
    rules.encoding = encoding;
    rules.wholeWord = options & WholeWord;
    rules.emptyMatchesArePlaces = emptyMatchesArePlaces;
    rules.keepGroups = keepGroups;
    return rules;
}

bool TGrepTextSeek::HoldsMatch(const char* text, std::size_t length)
{
    if (!(options & RegExpr))
        return FindPlainMatches(text, length) > 0;
    // A failure of the library (reported) cannot tell that there is none.
    int matches = 0;
    return !FindRegexMatches(text, strnlen(text, length), matches, false) || matches > 0;
}

int TGrepTextSeek::RegexLoop()
{
    // Where the library is called on a thread of its own, lines go to it in batches.
    const bool batched = LinesGoToCallThread();
    batchFailed = false;
    LineCursor cursor;
    while (char* line = NextLine(cursor, false)) {
        std::size_t length = strnlen(line, lineReader.LastLength());
        // A line without any string that every match holds is not given to the library at all.
        if (!(options & AllLines) && !LiteralsRemain(line, length))
            continue;
        if (batched) {
            if (BatchLine(line, length, cursor.lineNo) && !FlushBatch())
                break;
            continue;
        }
        if (watchLibraryCalls)
            libraryCallLine.store(cursor.lineNo, std::memory_order_relaxed);
        bool firstFound = false;
        if (!(options & AllLines)) {
            // Most lines hold no match: one search tells.
            regoff_t found = SearchLine(line, length, 0);
            if (found == -1)
                continue;
            firstFound = found >= 0;
        }
        int matches = 0;
        if (!FindRegexMatches(line, length, matches, firstFound))
            return -1;
        if (libraryCallGivenUp)
            break;
        if (!ReportScannedLine(line, length, matches, cursor.lineNo))
            break;
    }
    if (batched)
        FlushBatch();
    return batchFailed ? -1 : fileMatches;
}
