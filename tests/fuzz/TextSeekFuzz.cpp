// Format detection, the line reader and the text seek on one input: a search string, options,
// a reader block size and the text of a file. Properties:
//  - passing over lines in bulk reports exactly what reading every line (AllLines) reports;
//  - for 8-bit text the matching lines and their match counts are those of a plain per-line
//    reference that knows nothing of the reader's buffers or of the seek's shortcuts (where
//    bytes are matched as bytes: Windows-1252 text, or ASCII text and search string);
//  - in UTF-8 text no match starts or ends inside a well-formed character.

#include <regex.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "search/GrepTextSeek.h"
#include "text/LineIO.h"
#include "search/RegexLiterals.h"
#include "search/RegexPattern.h"
#include "text/TextFormat.h"
#include "text/Utf8.h"
#include "platform/CharTable.h"

namespace {

// A report's text as the output list stores it: the marked line, or its message.
std::string ReportText(const TSeekReport& r)
{
    if (r.lineNo == 0)
        return r.text ? r.text : "<null>";
    if (!r.withText)
        return "<null>";
    std::string text;
    AppendReportText(r, text);
    return text;
}

struct Report {
    int lineNo;
    int matches;
    std::string text;
    bool operator==(const Report&) const = default;
};

// Whether offset `at` of `line` lies after the first byte of a well-formed UTF-8 character.
bool InsideCharacter(std::string_view line, std::size_t at)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        int length = Utf8SequenceLength(bytes + at - back, line.size() - (at - back));
        if (length > static_cast<int>(back))
            return true;
    }
    return false;
}

class RecordingSeek : public TGrepTextSeek {
public:
    bool ReportLine(const TSeekReport& r) override
    {
        if (r.matchCount > 0)
            matching.push_back({r.lineNo, r.matchCount, ReportText(r)});
        if (encoding == TextEncoding::Utf8)
            for (const MatchRange& m : r.matches)
                FUZZ_CHECK(!InsideCharacter(r.line, m.start) && !InsideCharacter(r.line, m.end), std::string(r.line));
        return true;
    }
    int FormatSummary(char*, int) override { return 0; }
    void ShowProgress(int) override {}

    std::vector<Report> matching;
};

struct Outcome {
    std::vector<Report> matching;
    int total = 0;
    int result = 0;
    TextEncoding encoding = TextEncoding::Utf8;
};

int MemoryFile()
{
    static int fd = memfd_create("text-seek-input", MFD_CLOEXEC);
    return fd;
}

// Searches the memory file as the search run does: the format check's first block goes to the
// reader; or, with a given format, the file is read from its start without a check.
// The block size of the seeks' readers for the current input (0: the reader's own).
std::size_t readerBlockSize = 0;

bool Search(const std::string& search, std::uint32_t options, TextFormat given, TextFormat& format, Outcome& out)
{
    RecordingSeek seek;
    if (readerBlockSize)
        seek.lineReader.blockSize = readerBlockSize;
    seek.options = options;
    if (!seek.SetSearchString(search.c_str()))
        return false;
    int fd = dup(MemoryFile());
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0)
        FuzzFailure("no descriptor for the input");
    FormatProbe probe;
    if (given == 0) {
        format = AscertainFormat(fd, "input", nullptr, 0, 0, &probe);
        if (format & tf::Unsearchable) {
            close(fd);
            return false;
        }
        seek.probe = &probe;
    } else {
        format = given;
    }
    seek.format = format;
    seek.fd = fd;
    out.result = seek.Search("input", nullptr, KeepOptions);
    out.total = seek.totalMatches;
    out.encoding = seek.encoding;
    out.matching = std::move(seek.matching);
    return true;
}

// The lines of 8-bit text as the reader hands them out: split at line feeds, carriage returns
// before a line feed dropped, a UTF-8 byte order mark skipped, each ending at its first 0 byte.
// False when a line is too long for the reference (the reader cuts those).
bool ReferenceLines(const std::string& content, TextFormat format, std::vector<std::string>& lines)
{
    if (format & tf::Unicode)
        return false;
    std::size_t start = (format & tf::Utf8) && content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < content.size()) {
        std::size_t feed = content.find('\n', start);
        std::size_t end = feed == std::string::npos ? content.size() : feed;
        if (end - start > kMaxLineLength)
            return false;
        std::string line = content.substr(start, end - start);
        if (feed != std::string::npos)
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
        lines.push_back(line.substr(0, line.find('\0')));
        if (feed == std::string::npos)
            break;
        start = feed + 1;
    }
    return true;
}

bool SameBytes(unsigned char a, unsigned char b, bool fold)
{
    return fold ? ToUpperByte(a) == ToUpperByte(b) : a == b;
}

// Left to right, never overlapping; a whole word has no word character on either side (a match
// just before counts as a boundary, as its end marker stands there).
int PlainCount(const std::string& line, const std::string& search, std::uint32_t options)
{
    const std::size_t n = search.size();
    int count = 0;
    std::size_t previousEnd = std::string::npos;
    for (std::size_t p = 0; p + n <= line.size();) {
        bool found = true;
        for (std::size_t i = 0; i < n && found; ++i)
            found = SameBytes(line[p + i], search[i], options & IgnoreCase);
        if (found && (options & WholeWord)) {
            bool before = p > 0 && p != previousEnd && IsWordByte(line[p - 1]);
            bool after = p + n < line.size() && IsWordByte(line[p + n]);
            found = !before && !after;
        }
        if (!found) {
            ++p;
            continue;
        }
        ++count;
        p += n;
        previousEnd = p;
    }
    return count;
}

// Every search goes on in the line's own text from the end of the last match, as sed's s///g
// does: what the pattern sees around a match ("\\<", "\\B", a word before it) is the line itself.
int RegexCount(re_pattern_buffer& pattern, const std::string& line, std::uint32_t options)
{
    re_registers registers{};
    int count = 0;
    std::size_t start = 0;
    while (start < line.size()) {
        auto length = static_cast<regoff_t>(line.size());
        regoff_t found = re_search(&pattern, line.data(), length, static_cast<regoff_t>(start),
                                   length - static_cast<regoff_t>(start), &registers);
        if (found < 0)
            break;
        auto s = static_cast<std::size_t>(registers.start[0]);
        auto e = static_cast<std::size_t>(registers.end[0]);
        bool accepted = !((options & WholeWord) && ((s > 0 && IsWordByte(line[s - 1])) ||
                                                     (e < line.size() && IsWordByte(line[e]))));
        if (accepted && s == e && s < line.size()) {
            unsigned char c = line[s];
            if (c == ' ' || (c >= '\t' && c <= '\r'))
                accepted = false;
            else
                e = s + 1;
        }
        if (!accepted) {
            start = e > start ? e : start + 1;
            continue;
        }
        ++count;
        start = e;
    }
    std::free(registers.start);
    std::free(registers.end);
    return count;
}

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void CheckAgainstReference(const std::string& content, const std::string& search, std::uint32_t options,
                           TextFormat format, const Outcome& outcome)
{
    // The reference matches bytes: Windows-1252 text searched for bytes (a search string that
    // is UTF-8 beyond ASCII is converted first), or text and search string in ASCII alone.
    const bool bytes = outcome.encoding == TextEncoding::CodePage1252
                           ? IsAscii(search) || !CheckUtf8(reinterpret_cast<const unsigned char*>(search.data()),
                                                           search.size(), false).wellFormed
                           : IsAscii(search) && IsAscii(content);
    if (!bytes)
        return;
    std::vector<std::string> lines;
    if (!ReferenceLines(content, format, lines))
        return;
    re_pattern_buffer pattern{};
    if (options & RegExpr) {
        char message[kRegexMessageSize];
        if (CompilePattern(&pattern, search.c_str(), options & IgnoreCase, message))
            FuzzFailure("the reference could not compile what the seek compiled", search);
    }
    std::vector<Report> expected;
    int total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int count = (options & RegExpr) ? RegexCount(pattern, lines[i], options) : PlainCount(lines[i], search, options);
        if (count == 0)
            continue;
        if ((options & FilenameOnly) && !(options & RegExpr))
            count = 1;
        expected.push_back({static_cast<int>(i) + 1, count, {}});
        total += count;
        if (options & FilenameOnly)
            break;
    }
    if (options & RegExpr)
        FreePattern(&pattern, nullptr);
    std::vector<Report> seen;
    for (const Report& r : outcome.matching)
        seen.push_back({r.lineNo, r.matches, {}});
    FUZZ_CHECK(seen == expected, search + "\n" + content);
    FUZZ_CHECK(outcome.total == total, search + "\n" + content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QuietMessages();
    FuzzInput input(data, size);
    std::uint8_t optionBits = input.Byte();
    std::uint8_t readerBits = input.Byte();
    std::string search(input.Until('\0'));
    std::string content(input.Rest());
    if (search.empty() || search.size() > 64)
        return 0;
    std::uint32_t options = 0;
    const std::uint32_t choices[] = {IgnoreCase, WholeWord, FilenameOnly, RegExpr};
    for (int bit = 0; bit < 4; ++bit)
        if (optionBits & (1 << bit))
            options |= choices[bit];
    // Back-references can take time that grows steeply with the line's length, and so does the
    // compiling of repetitions stacked many deep ("a+*+*+*") or of repeated groups nested deep.
    if ((options & RegExpr) && ((HoldsBackReference(search.c_str()) && content.size() > 64) ||
                                StackedRepetitions(search) > 3 || RepeatedGroups(search) > 3))
        return 0;
    // A line around the length limit, inserted in the middle.
    if ((readerBits & 0xC0) == 0xC0)
        content.insert(content.size() / 2, 8180 + ((readerBits >> 2) & 15), 'q');
    // Small blocks put block boundaries everywhere (0 is the reader's own size).
    static const std::size_t blockSizes[] = {0, 0, 4096, 64, 16, 7, 8192, 3};
    readerBlockSize = blockSizes[readerBits & 7];
    SetCharLocale(optionBits & 0x20 ? ".ACP" : "C");

    int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
        FuzzFailure("the input could not be written to a memory file");

    // The format check's format, or any file taken as 8-bit text (0 bytes inside lines too).
    TextFormat given = (optionBits & 0x10) ? tf::Ascii : 0;
    TextFormat format = 0;
    Outcome bulk;
    if (!Search(search, options, given, format, bulk))
        return 0;
    Outcome lineByLine;
    TextFormat again = 0;
    if (!Search(search, options | AllLines, given, again, lineByLine))
        FuzzFailure("the second search was refused", search);
    FUZZ_CHECK(format == again, search);
    FUZZ_CHECK(bulk.result == lineByLine.result, search + "\n" + content);
    FUZZ_CHECK(bulk.matching == lineByLine.matching, search + "\n" + content);
    FUZZ_CHECK(bulk.total == lineByLine.total, search + "\n" + content);
    CheckAgainstReference(content, search, options, format, bulk);
    return 0;
}
