// Searching text beyond ASCII in every file format: each file is searched in its own encoding,
// checked against a small reference matcher of this test that works on characters and knows
// the case pairs and word characters of its sample text by heart.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "TempDir.h"
#include "platform/CharTable.h"
#include "search/GrepTextSeek.h"
#include "text/TextEncoding.h"

namespace {

using namespace std::string_literals;

// ---- the sample text and its characters ---------------------------------------------------

// The file's first line is long and plain, so that the examined start is ASCII.
const std::vector<std::string> kSample = {
    std::string(150, '-'),
    "Caf\u00e9 CAF\u00c9 caf\u00e9_1 d\u00e9caf\u00e9",
    "na\u00efve Stra\u00dfe STRASSE stra\u00dfe",
    "\u03a3\u039f\u03a6\u038a\u0391 \u03c3\u03bf\u03c6\u03af\u03b1 \u03c3\u03bf\u03c6\u03af\u03b1\u03c2 "
    "\u03c2\u03bf\u03c6\u03af\u03b1",
    "\u0414\u043e\u043c \u0434\u043e\u043c \u0414\u041e\u041c \u0434\u043e\u043c\u0438\u043a",
    "\u4e2d\u6587 \u4e2d\u6587\u5b57 (\u4e2d\u6587)",
    "smile \U0001F600 x\U0001F600y \U0001F600",
    "cafe plain ascii line, cafeteria, CAFE",
    "\u20acuro \u0152uvre \u0153uvre",
};

// Case pairs of the sample (capital, small), and the one extra form of sigma.
const std::map<char32_t, char32_t> kFold = {
    {U'\u00c9', U'\u00e9'}, {U'\u03a3', U'\u03c3'}, {U'\u03c2', U'\u03c3'}, {U'\u039f', U'\u03bf'},
    {U'\u03a6', U'\u03c6'}, {U'\u038a', U'\u03af'}, {U'\u0391', U'\u03b1'}, {U'\u0414', U'\u0434'},
    {U'\u041e', U'\u043e'}, {U'\u041c', U'\u043c'}, {U'\u0152', U'\u0153'},
};

// Characters of the sample beyond ASCII that are no letters.
const std::set<char32_t> kNotLetters = {U'\U0001F600', U'\u20ac'};

// Turns UTF-8 into one char32_t for each character, so that the reference matcher can compare and
// step by characters. The input must be well-formed: the lead byte alone decides how many bytes
// are read, and neither that count nor the continuation bytes are checked.
std::u32string Decode(const std::string& utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The shift leaves just the value bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. For é, bytes C3 A9, it keeps 3, and the loop below makes (3 << 6)
        // | 0x29 = 0xE9.
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

// The inverse of Decode, used both for the bytes of the UTF-8 files and for the expected matches,
// so results from all formats are compared as UTF-8. U+4E2D takes the three-byte branch: 0xE0 | 4,
// 0x80 | 0x38 and 0x80 | 0x2D give E4 B8 AD.
std::string Encode(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- the file formats ---------------------------------------------------------------------

enum class Kind { Ascii, Utf8, Utf8Bom, Cp1252, Utf16Le, Utf16LeBom, Utf16Be, Utf16BeBom };

// Pairs an encoding with the name that failure messages print for it.
struct FormatCase {
    const char* name;
    Kind kind;
};

const FormatCase kFormats[] = {
    {"ASCII", Kind::Ascii},           {"UTF-8", Kind::Utf8},        {"UTF-8 BOM", Kind::Utf8Bom},
    {"Windows-1252", Kind::Cp1252},   {"UTF-16LE", Kind::Utf16Le},  {"UTF-16LE BOM", Kind::Utf16LeBom},
    {"UTF-16BE", Kind::Utf16Be},      {"UTF-16BE BOM", Kind::Utf16BeBom},
};

// The Windows-1252 byte of a character of the sample, or -1.
int Cp1252Byte(char32_t c)
{
    // From 0xA0 to 0xFF the code page has the same numbers as Unicode. Between 0x80 and 0x9F it
    // does not, so the three sample characters stored there are mapped one by one below, and the
    // rest of that range gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    if (c == U'\u20ac')
        return 0x80;
    if (c == U'\u0152')
        return 0x8C;
    if (c == U'\u0153')
        return 0x9C;
    return -1;
}

// Tells whether FileBytes can write the line in this format. A line that fails is left out of the
// file, so no test has to deal with replacement characters.
bool Holds(Kind kind, const std::u32string& line)
{
    for (char32_t c : line) {
        if (kind == Kind::Ascii && c >= 0x80)
            return false;
        if (kind == Kind::Cp1252 && Cp1252Byte(c) < 0)
            return false;
        // The comparison relies on the order of Kind, where the four UTF-16 forms come last. Their
        // lines are limited to U+00FF because FileBytes writes a zero as the high byte of each
        // unit.
        if (kind >= Kind::Utf16Le && c > 0xFF)
            return false;
    }
    return true;
}

// Builds the whole file: the byte order mark if the format has one, then the lines, each ended by
// a newline in the file's own encoding. The lines must have passed Holds for the same kind, since
// characters that do not fit are not detected here.
std::string FileBytes(Kind kind, const std::vector<std::u32string>& lines)
{
    std::string out;
    const bool wide = kind >= Kind::Utf16Le;
    const bool big = kind == Kind::Utf16Be || kind == Kind::Utf16BeBom;
    if (kind == Kind::Utf8Bom)
        out = "\xEF\xBB\xBF";
    if (kind == Kind::Utf16LeBom)
        out = "\xFF\xFE";
    if (kind == Kind::Utf16BeBom)
        out = "\xFE\xFF";
    // The line is copied because the newline is added to it. It then goes through the same
    // conversion as the text, so in UTF-16 it also takes two bytes.
    for (std::u32string line : lines) {
        line += U'\n';
        // ASCII shares this branch with the two UTF-8 forms: its lines hold nothing from 0x80 up,
        // and Encode writes such characters as single bytes.
        if (!wide && kind != Kind::Cp1252) {
            out += Encode(line);
            continue;
        }
        for (char32_t c : line) {
            if (!wide) {
                out += static_cast<char>(Cp1252Byte(c));
            } else if (big) {
                // High byte first: é is 00 E9 here and E9 00 in the little-endian branch.
                out += '\0';
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(c);
                out += '\0';
            }
        }
    }
    return out;
}

// ---- the reference matcher ----------------------------------------------------------------

char32_t Folded(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    // Capital and final sigma both lead to the small one, so the three forms are equal without
    // case. ß has no entry and stays itself, which keeps "STRASSE" from matching "straße".
    auto found = kFold.find(c);
    return found == kFold.end() ? c : found->second;
}

// With lettersBeyondAscii false, é separates words. In "décafé" a whole-word search for "café"
// then matches after the é, while with true the é before it is a letter and the match is refused.
bool IsWord(char32_t c, bool lettersBeyondAscii)
{
    if (c < 0x80)
        return std::isalnum(static_cast<int>(c)) || c == '_';
    return lettersBeyondAscii && !kNotLetters.count(c);
}

// The matches of `pattern` in `line`, leftmost first, never overlapping; '.' in a regular
// expression stands for any one character.
std::vector<std::string> ReferenceMatches(const std::u32string& line, const std::u32string& pattern, std::uint32_t options,
                                          bool lettersBeyondAscii)
{
    std::vector<std::string> found;
    auto same = [&](char32_t text, char32_t want) {
        // The dot is the only operator known here, so the regular expressions used with this
        // matcher must hold no other.
        if ((options & RegExpr) && want == '.')
            return true;
        return (options & IgnoreCase) ? Folded(text) == Folded(want) : text == want;
    };
    // The pattern must not be empty, because a match would then leave p where it is and the loop
    // would not end. After a match the search goes on behind it, otherwise one character further,
    // also when only the whole-word test failed.
    for (std::size_t p = 0; p + pattern.size() <= line.size();) {
        bool match = true;
        for (std::size_t k = 0; k < pattern.size() && match; ++k)
            match = same(line[p + k], pattern[k]);
        const std::size_t end = p + pattern.size();
        if (match && (options & WholeWord))
            match = (p == 0 || !IsWord(line[p - 1], lettersBeyondAscii)) &&
                    (end == line.size() || !IsWord(line[end], lettersBeyondAscii));
        if (match) {
            found.push_back(Encode(line.substr(p, pattern.size())));
            p = end;
        } else {
            ++p;
        }
    }
    return found;
}

// ---- the seek under test ------------------------------------------------------------------

class MatchCollector : public TGrepTextSeek {
public:
    // Match offsets count bytes of the line as it is stored in the file. Each piece is converted
    // from the file's encoding to UTF-8 before it is kept, so it can be compared with what
    // ReferenceMatches returns.
    bool ReportLine(const TSeekReport& r) override
    {
        for (const MatchRange& m : r.matches) {
            std::string text;
            AppendAsUtf8(r.line.substr(m.start, m.end - m.start), encoding, text);
            found[r.lineNo].push_back(text);
        }
        return true;
    }
    int FormatSummary(char*, int) override { return 0; }
    void ShowProgress(int) override {}

    // Finds out the format first, then searches. The format, the open descriptor and the probe are
    // members that must be filled in before Search is called.
    int Run(const std::string& path)
    {
        format = OpenAndAscertainFormat(path.c_str(), nullptr, 0, &fd, 0, &firstBytes);
        probe = &firstBytes;
        return Search(path.c_str(), nullptr, KeepOptions);
    }

    // The probe member keeps pointing at this after Run returns, so it belongs to the object and
    // is not a local of Run.
    FormatProbe firstBytes;
    // Keyed by line number, counted from 1. A line without matches gets no entry from ReportLine,
    // and looking it up with [] gives the empty list that the tests expect for it.
    std::map<int, std::vector<std::string>> found;
};

// The character locale is shared by the whole process and decides which bytes beyond ASCII are
// case pairs. It is put back to "C" after each test so that later tests do not inherit the code
// page.
class UnicodeSearchTest : public ::testing::Test {
protected:
    void SetUp() override { SetCharLocale(".ACP"); }
    void TearDown() override { SetCharLocale("C"); }
    TempDir dir;
};

// Compares the seek with the reference matcher for 8 formats. Each gets 8 texts with 4 option
// sets, both as plain text and as a regular expression, and 3 dot patterns with the same 4 sets:
// 64 + 12 = 76 searches of one file.
TEST_F(UnicodeSearchTest, EveryFormatIsSearchedInItsOwnEncoding)
{
    const char* const texts[] = {
        "cafe",                                      // ASCII
        "caf\u00e9",                                 // Latin-1
        "stra\u00dfe",                               // ß has no simple case pair
        "\u03c3\u03bf\u03c6\u03af\u03b1",            // Greek, with final and capital sigma about
        "\u0434\u043e\u043c",                        // Cyrillic
        "\u4e2d\u6587",                              // CJK
        "\U0001F600",                                // beyond U+FFFF
        "\u0153uvre",                                // in Windows-1252, not in Latin-1
    };
    // The dot has to take one whole character, which is one byte in Windows-1252 but two for
    // Cyrillic or Greek in UTF-8.
    const char* const patterns[] = {"caf.", "\u0434.\u043c", "\u03c3.\u03c6"};
    const std::uint32_t optionSets[] = {0, IgnoreCase, WholeWord, IgnoreCase | WholeWord};

    std::vector<std::u32string> sample;
    for (const std::string& line : kSample)
        sample.push_back(Decode(line));

    for (const FormatCase& format : kFormats) {
        // Line numbers count these kept lines and not those of kSample, because a dropped line
        // moves the following ones up.
        std::vector<std::u32string> lines;
        for (const std::u32string& line : sample)
            if (Holds(format.kind, line))
                lines.push_back(line);
        const std::string path = dir.Write("sample.txt", FileBytes(format.kind, lines));
        // In a Windows-1252 file the bytes beyond ASCII are expected not to count as word
        // characters; the other formats are expected to know their letters.
        const bool lettersBeyondAscii = format.kind != Kind::Cp1252;

        // A new collector for each search keeps earlier matches out of the result. A failed ASSERT
        // leaves only this lambda, so the remaining combinations still run.
        auto check = [&](const char* text, std::uint32_t options) {
            MatchCollector seek;
            seek.options = options;
            ASSERT_NE(seek.SetSearchString(text), nullptr);
            seek.Run(path);
            EXPECT_FALSE(seek.format & tf::Unsearchable) << format.name;
            // Goes through all lines, not just those with expected matches, so a false match fails
            // too. A Cyrillic text in a Windows-1252 file, for example, must find nothing on each
            // line.
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const int lineNo = static_cast<int>(i) + 1;
                std::vector<std::string> expected = ReferenceMatches(lines[i], Decode(text), options, lettersBeyondAscii);
                EXPECT_EQ(seek.found[lineNo], expected)
                    << format.name << ", \"" << text << "\", options " << options << ", line " << lineNo << ": "
                    << Encode(lines[i]);
            }
        };
        for (const char* text : texts)
            for (std::uint32_t options : optionSets) {
                check(text, options);
                // The texts hold no operators, so the regular expression path must give the same
                // matches as the plain one.
                check(text, options | RegExpr);
            }
        for (const char* pattern : patterns)
            for (std::uint32_t options : optionSets)
                check(pattern, options | RegExpr);
    }
}

TEST_F(UnicodeSearchTest, FormatsAreTold)
{
    const std::pair<Kind, TextFormat> cases[] = {
        {Kind::Ascii, tf::Ascii | tf::Unix},        {Kind::Utf8, tf::Utf8 | tf::Unix},
        {Kind::Utf8Bom, tf::Utf8 | tf::Bom | tf::Unix}, {Kind::Cp1252, tf::Ascii | tf::Unix},
        {Kind::Utf16Le, tf::Unicode | tf::Unix},    {Kind::Utf16BeBom, tf::Unicode | tf::BigEndian | tf::Bom | tf::Unix},
    };
    for (const auto& [kind, word] : cases) {
        std::vector<std::u32string> lines;
        for (const std::string& line : kSample)
            if (Holds(kind, Decode(line)))
                lines.push_back(Decode(line));
        const std::string path = dir.Write("f.txt", FileBytes(kind, lines));
        FormatProbe probe;
        int fd = -1;
        EXPECT_EQ(OpenAndAscertainFormat(path.c_str(), nullptr, 0, &fd, 0, &probe), word) << static_cast<int>(kind);
        // The format word is the same for ASCII and Windows-1252, and this flag tells them apart.
        // In the sample a lone E9 followed by a space cannot be UTF-8.
        EXPECT_EQ(probe.notUtf8, kind == Kind::Cp1252) << static_cast<int>(kind);
        if (fd >= 0)
            close(fd);
    }
}

// No match starts or ends inside a character, whatever bytes the search text is given as.
TEST_F(UnicodeSearchTest, NoMatchSplitsACharacter)
{
    // Characters start at offsets 0, 2, 3, 5, 6 and 9; the offsets between them are continuation
    // bytes, where a match may neither start nor end.
    const std::string line = "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87";  // été 中文
    const struct {
        const char* text;
        std::uint32_t options;
    } cases[] = {
        {"\xA9", 0},                 // the last byte of é, as a search text in bytes
        {"\xA9t", 0},
        {"\xA9t", IgnoreCase},
        {"\xAD", RegExpr},
        {"\xA9.", RegExpr},
        {".\xB8", RegExpr},
        {"t.", RegExpr},             // '.' takes the whole é
    };
    const std::string path = dir.Write("split.txt", std::string(150, '-') + "\n" + line + "\n");
    for (const auto& c : cases) {
        MatchCollector seek;
        seek.options = c.options;
        ASSERT_NE(seek.SetSearchString(c.text), nullptr);
        seek.Run(path);
        // The check below reads continuation bytes, which has a meaning only if the file was taken
        // for UTF-8.
        ASSERT_EQ(seek.encoding, TextEncoding::Utf8);
        // Finding nothing also passes here. For most of these texts that is a correct answer,
        // since they begin or end with part of a character.
        for (const std::string& match : seek.found[2]) {
            const std::size_t at = line.find(match);
            ASSERT_NE(at, std::string::npos);
            // Continuation bytes have the form 10xxxxxx. A match "t\xC3" would start well at 2 but
            // end at 4, on the A9 of the é, and fail. The end of the line is a proper boundary.
            auto inside = [&](std::size_t offset) {
                return offset < line.size() && (static_cast<unsigned char>(line[offset]) & 0xC0) == 0x80;
            };
            EXPECT_FALSE(inside(at) || inside(at + match.size())) << c.text << " matched " << match;
        }
    }
    // The loop above would accept a search that never matches, so this one demands the result:
    // three bytes, with the dot standing for both bytes of é.
    MatchCollector dot;
    dot.options = RegExpr;
    dot.SetSearchString("t.");
    dot.Run(path);
    EXPECT_EQ(dot.found[2], std::vector<std::string>{"t\xC3\xA9"});
}

}  // namespace
