#include "search/GrepTextSeek.h"

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "search/RegexLiterals.h"
#include "simd/ByteClassScan.h"
#include "search/RegexPattern.h"
#include "platform/CharTable.h"
#include "platform/SysIO.h"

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
    return last == self->lastChar && std::memcmp(at, self->searchString, self->searchLength) == 0;
}

bool MatchFolded(TGrepTextSeek* self, unsigned char last, const unsigned char* at)
{
    if (ToUpperByte(last) != self->lastChar)
        return false;
    const auto* s = reinterpret_cast<const unsigned char*>(self->searchString);
    for (std::uint32_t i = 0; i < self->searchLength; ++i)
        if (ToUpperByte(at[i]) != ToUpperByte(s[i]))
            return false;
    return true;
}

std::int64_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsRegexBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

// Where the search string could begin in a stretch of text: an occurrence of it (ignoring case
// when asked); the line's own scan then applies the whole-word rule.
std::size_t TGrepTextSeek::FindPlainCandidate(void* context, const char* text, std::size_t size)
{
    auto* self = static_cast<TGrepTextSeek*>(context);
    return self->plainScanner.Find(reinterpret_cast<const unsigned char*>(text), size);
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

void AppendReportText(const TSeekReport& report, std::string& out)
{
    if (report.withText)
        AppendMarkedLine(out, report.line, report.matches, report.truncated ? kMaxLineLength : SIZE_MAX);
}

void AppendReportNewText(const TSeekReport& report, std::string& out)
{
    AppendMarkedLine(out, report.newLine, report.newMatches);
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
    if (options & RegExpr) {
        if (patternCompiled)
            FreePattern(&pattern, &registers);
        char message[kRegexMessageSize];
        patternCompiled = true;  // the pattern owns a fastmap from here on, even when compiling fails
        if (CompilePattern(&pattern, searchString, options & IgnoreCase, message)) {
            ReportError("%s", message);
            // A string that did not compile is not kept: nothing can search with it.
            ReleaseSearchString();
            return nullptr;
        }
        // A match inside one line is also a match in the text around it, unless the pattern
        // anchors at the start or the end of the whole text (\` and \'). Back-references can make
        // a search take time that grows steeply with the text's length: they search line by line.
        regexMayBeSlow = HoldsBackReference(searchString);
        regexScansInBulk = !std::strstr(searchString, "\\`") && !std::strstr(searchString, "\\'") && !regexMayBeSlow;
        regexMayAnchorAtEnd = std::strchr(searchString, '$') != nullptr;
        requiredLiterals.clear();
        for (std::string& literal : RequiredLiterals(searchString))
            requiredLiterals.emplace_back(std::move(literal), options & IgnoreCase);
        starredLiteral.Prepare(searchString, options & IgnoreCase);
        backReferenceFilter.Prepare(searchString, options & IgnoreCase);
        return searchString;
    }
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
    const FormatProbe* start = probe;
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
        if (start && start->size >= 0)
            lineReader.Start(fd, format, start->data, static_cast<std::size_t>(start->size),
                             start->size < kFormatProbeSize);
        else
            lineReader.Init(fd, format);
        readWidth = (format & tf::Unicode) ? 2 : 1;
        skipFinder = nullptr;
        if (!(options & AllLines) && readWidth == 1)
            skipFinder = (options & RegExpr) ? (regexScansInBulk || !requiredLiterals.empty() ? FindRegexCandidate : nullptr)
                                             : FindPlainCandidate;
        if (options & RegExpr) {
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
    report.span = lineReader.LastSpan();
    if (matches > 0) {
        ++matchingLines;
        report.matchLineNo = matchingLines;
        if (matchingLines == 1)
            fileIndex = AddFileName(fileName);
        if (keepLineBytes)
            lineReader.LastLineBytes(lineBytes);
    }
    report.matchCount = matches;
    report.lineNo = lineNo;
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
    const std::size_t n = searchLength;
    matchRanges.clear();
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
        if (wholeWord) {
            bool wordBefore = p > 0 && p != previousEnd && IsWordByte(s[p - 1]);
            bool wordAfter = p + n < length && IsWordByte(s[p + n]);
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
        if (!skipFinder || cursor.continuesCutLine)
            break;
        if (watchLibraryCalls)
            libraryCallLine.store(cursor.lineNo + 1, std::memory_order_relaxed);
        std::size_t upToProgress = ProgressFollowed() ? 256 - cursor.count % 256 : kLinesPassedWithoutProgress;
        std::size_t skipped = lineReader.SkipLines(kLineBufferSize, upToProgress, skipFinder, this, fd);
        if (skipped == 0)
            break;
        cursor.count += static_cast<int>(skipped);
        cursor.lineNo += static_cast<int>(skipped);
    }
    char* line = lineReader.NextLine(lineBuffer.data(), kLineBufferSize, fd, readWidth);
    if (!line)
        return nullptr;
    ++cursor.count;
    if (!cursor.continuesCutLine)
        ++cursor.lineNo;  // a piece of a cut line keeps that line's number
    cursor.continuesCutLine = lineReader.LastWasCut();
    return line;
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
    MarkLibraryCall(true);
    const bool mayMatch = backReferenceFilter.MayMatch(text, length, start);
    MarkLibraryCall(false);
    if (!mayMatch)
        return -1;
    if (starredLiteral.Active()) {
        std::size_t end = 0;
        long found = starredLiteral.Search(text, length, start, end);
        if (found < 0)
            return -1;
        matchStart = static_cast<std::size_t>(found);
        matchEnd = end;
        return static_cast<regoff_t>(found);
    }
    regoff_t found = LibraryCall(text, length, start, false);
    if (found < 0)
        return found;
    regoff_t matched = LibraryCall(text, length, static_cast<std::size_t>(found), true);
    if (matched < 0)
        return -2;  // a match found at a place must match there
    matchStart = static_cast<std::size_t>(found);
    matchEnd = matchStart + static_cast<std::size_t>(matched);
    return found;
}

// re_search over text[start, length), or with `anchored` re_match at `start` (the length of the
// longest match there), watched when asked.
regoff_t TGrepTextSeek::LibraryCall(const char* text, std::size_t length, std::size_t start, bool anchored)
{
    const auto size = static_cast<regoff_t>(length);
    const auto from = static_cast<regoff_t>(start);
    MarkLibraryCall(true);
    regoff_t result = anchored ? re_match(&pattern, text, size, from, nullptr)
                               : re_search(&pattern, text, size, from, size - from, nullptr);
    MarkLibraryCall(false);
    return result;
}

// Records that a call into the library begins or has returned, when the calls are watched.
void TGrepTextSeek::MarkLibraryCall(bool entering)
{
    if (watchLibraryCalls)
        libraryCallStart.store(entering ? std::max<std::int64_t>(MonotonicMilliseconds(), 1) : 0,
                               std::memory_order_relaxed);
}

// Finds the regular-expression matches of a line (`length` bytes) into matchRanges. Each next
// match is looked for in the line's own text from the end of the one before, so that what the
// pattern sees around it ("\\<", "\\B", "^") is the line itself. Returns false when the library failed.
bool TGrepTextSeek::FindRegexMatches(const char* text, std::size_t length, int& matches, bool firstFound)
{
    matches = 0;
    matchRanges.clear();
    std::size_t start = 0;
    const bool wholeWord = options & WholeWord;
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    while (start < length) {
        if (!firstFound && !LiteralsRemain(text + start, length - start))
            break;  // every match holds one of them: no further match
        // The first search of the line may have been made already, on the same bytes.
        regoff_t found = firstFound ? static_cast<regoff_t>(matchStart) : SearchLine(text, length, start);
        firstFound = false;
        if (found == -1)
            break;
        if (found < 0) {
            ReportError("Failed RegEx function re_search():\n%s", "Internal error");
            return false;
        }
        std::size_t s = matchStart;
        std::size_t e = matchEnd;
        bool accepted = true;
        if (wholeWord && ((s > 0 && IsWordByte(u[s - 1])) || (e < length && IsWordByte(u[e]))))
            accepted = false;
        if (accepted && s == e && s < length) {
            // An empty match stands for the one character at its place, unless that is white space.
            if (IsRegexBlank(u[s]))
                accepted = false;
            else
                e = s + 1;
        }
        if (!accepted) {
            start = e > start ? e : start + 1;
            continue;
        }
        // An empty match at the very end of the line has no character to stand for: it is
        // marked as an empty pair.
        matchRanges.push_back({s, e});
        ++matches;
        if (e == length)
            break;
        start = e;
    }
    return true;
}

int TGrepTextSeek::RegexLoop()
{
    LineCursor cursor;
    while (char* line = NextLine(cursor, false)) {
        std::size_t length = strnlen(line, lineReader.LastLength());
        if (watchLibraryCalls)
            libraryCallLine.store(cursor.lineNo, std::memory_order_relaxed);
        bool firstFound = false;
        if (!(options & AllLines)) {
            // Most lines hold no match: one search tells. A line without any string that every
            // match holds is not given to the library at all.
            if (!LiteralsRemain(line, length))
                continue;
            regoff_t found = SearchLine(line, length, 0);
            if (found == -1)
                continue;
            firstFound = found >= 0;
        }
        int matches = 0;
        if (!FindRegexMatches(line, length, matches, firstFound))
            return -1;
        if (!ReportScannedLine(line, length, matches, cursor.lineNo))
            break;
    }
    return fileMatches;
}
