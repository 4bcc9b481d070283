// The rule of every replacement: a rewritten file differs from the original only in the
// substitutions. Random files in every text format, random search texts, options and
// replacements; each result is compared byte for byte with a substitution computed here from
// the original bytes, independently of the engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex.h>
#include <string>
#include <vector>

#include "MessageRecorder.h"
#include "RecordingSink.h"
#include "replace/SFTextSwap.h"
#include "TempDir.h"
#include "platform/CharTable.h"
#include "text/UnicodeLetters.h"
#include "text/Utf8.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLineLimit = 8191;

struct Layout {
    bool wide = false;
    bool bigEndian = false;
    std::size_t bomSize = 0;
    // UTF-8 text: a UTF-8 byte order mark, or 8-bit bytes that are UTF-8 throughout the first
    // block the format check reads. Its letters beyond ASCII are word characters, and a
    // replacement that is not UTF-8 is refused there.
    bool utf8 = false;
};

// Whether the character before (or at) `at` of an 8-bit line in a file of `layout` is a word
// character: ASCII letters, digits and '_'; in UTF-8 text the letters and digits of a
// well-formed character; in 16-bit text the Latin-1 letters too.
bool WordAt(const std::string& text, std::size_t at, bool before, const Layout& layout)
{
    auto c = static_cast<unsigned char>(text[before ? at - 1 : at]);
    if (c < 0x80)
        return IsWordByte(c);
    if (layout.wide)
        return IsWordCharacter(c);
    if (!layout.utf8)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    int length = 0;
    char32_t ch = before ? DecodeUtf8Before(bytes, at, length) : DecodeUtf8At(bytes + at, text.size() - at, length);
    return length > 0 && IsWordCharacter(ch);
}

struct Piece {
    std::size_t start;  // unit offsets in the line's content
    std::size_t end;
};

struct Line {
    std::size_t contentStart;  // unit index in the file's units
    std::size_t contentSize;
    std::size_t endSize;       // units of the line end
};

struct Expectation {
    enum class Kind { Unchanged, Refused, Rewritten } kind = Kind::Unchanged;
    std::string bytes;
};

struct Options {
    bool ignoreCase = false;
    bool wholeWord = false;
    bool newlines = false;
    bool rollback = false;
};

class Reference {
public:
    Reference(const std::string& file, const Layout& layout) : file(file), layout(layout)
    {
        std::size_t width = layout.wide ? 2 : 1;
        units = (file.size() - layout.bomSize) / width;
        tail = file.substr(layout.bomSize + units * width);
        // Lines end at a unit whose low byte is a line feed; carriage returns before it belong
        // to the line end. The last line may have no line end.
        std::size_t start = 0;
        for (std::size_t i = 0; i < units; ++i) {
            if (Low(i) != '\n')
                continue;
            std::size_t content = i;
            while (content > start && Low(content - 1) == '\r')
                --content;
            lines.push_back({start, content - start, i + 1 - content});
            start = i + 1;
        }
        if (start < units)
            lines.push_back({start, units - start, 0});
        // A line break put in takes the line end that the file uses first.
        lineEnd = "\n";
        for (std::size_t i = 0; i < units; ++i) {
            if (Low(i) == '\n') {
                lineEnd = i > 0 && Low(i - 1) == '\r' ? "\r\n" : "\n";
                break;
            }
            if (Low(i) == '\r')
                lineEnd = "\r";
        }
    }

    Expectation Substitute(const std::string& search, const std::string& replacement, const Options& options) const
    {
        Expectation result;
        const bool utf8Replacement =
            CheckUtf8(reinterpret_cast<const unsigned char*>(replacement.data()), replacement.size(), false).wellFormed;
        std::string out = file.substr(0, layout.bomSize);
        bool changed = false;
        for (const Line& line : lines) {
            // The line is searched as a whole; one longer than the reader's limit (which the
            // reader cuts into pieces) that holds a match anywhere, also across a cut, leaves the
            // file as it is.
            std::vector<Piece> matches = Matches(line.contentStart, line.contentSize, search, options);
            if (!matches.empty()) {
                bool nulOrWide = false;
                for (std::size_t i = 0; i < line.contentSize; ++i)
                    nulOrWide |= Low(line.contentStart + i) == 0 || High(line.contentStart + i) != 0;
                if (line.contentSize > kLineLimit || nulOrWide || (layout.utf8 && !utf8Replacement)) {
                    result.kind = Expectation::Kind::Refused;
                    return result;
                }
                changed = true;
            }
            std::size_t previous = 0;
            for (const Piece& m : matches) {
                out += Raw(line.contentStart + previous, m.start - previous);
                out += Encode(replacement);
                previous = m.end;
            }
            out += Raw(line.contentStart + previous, line.contentSize + line.endSize - previous);
        }
        out += tail;
        result.kind = changed ? Expectation::Kind::Rewritten : Expectation::Kind::Unchanged;
        result.bytes = changed ? out : file;
        return result;
    }

private:
    unsigned char Byte(std::size_t unit, bool low) const
    {
        if (!layout.wide)
            return low ? static_cast<unsigned char>(file[layout.bomSize + unit]) : 0;
        std::size_t index = layout.bomSize + 2 * unit + ((layout.bigEndian == low) ? 1 : 0);
        return static_cast<unsigned char>(file[index]);
    }
    unsigned char Low(std::size_t unit) const { return Byte(unit, true); }
    unsigned char High(std::size_t unit) const { return Byte(unit, false); }
    std::string Raw(std::size_t unit, std::size_t count) const
    {
        std::size_t width = layout.wide ? 2 : 1;
        return file.substr(layout.bomSize + unit * width, count * width);
    }
    std::string Encode(const std::string& text) const
    {
        std::string out;
        auto put = [&](char c) {
            if (!layout.wide) {
                out += c;
                return;
            }
            out += layout.bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
        };
        for (char c : text) {
            if (c != '\n') {
                put(c);
                continue;
            }
            for (char e : lineEnd)
                put(e);
        }
        return out;
    }

    // Left to right, never overlapping; the text ends at its first NUL; a whole-word match
    // may follow another match directly.
    std::vector<Piece> Matches(std::size_t start, std::size_t size, const std::string& search,
                               const Options& options) const
    {
        std::vector<Piece> found;
        std::string text;
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<char>(Low(start + i));
        std::size_t searchable = std::min(text.find('\0'), text.size());
        auto same = [&](unsigned char a, unsigned char b) {
            return options.ignoreCase ? ToUpperByte(a) == ToUpperByte(b) : a == b;
        };
        std::size_t previousEnd = SIZE_MAX;
        std::size_t n = search.size();
        for (std::size_t p = 0; p + n <= searchable;) {
            bool hit = true;
            for (std::size_t k = 0; k < n && hit; ++k)
                hit = same(static_cast<unsigned char>(text[p + k]), static_cast<unsigned char>(search[k]));
            if (hit && options.wholeWord) {
                bool before = p > 0 && p != previousEnd && WordAt(text, p, true, layout);
                bool after = p + n < text.size() && WordAt(text, p + n, false, layout);
                hit = !before && !after;
            }
            if (!hit) {
                ++p;
                continue;
            }
            found.push_back({p, p + n});
            p += n;
            previousEnd = p;
        }
        return found;
    }

    std::string file;
    Layout layout;
    std::size_t units = 0;
    std::string tail;  // the odd last byte of a 16-bit file
    std::vector<Line> lines;
    std::string lineEnd;
};

// Random files of every text format; the first line is plain, so that the format check sees
// a text file, and everything else may follow it.
class FileMaker {
public:
    explicit FileMaker(std::mt19937& random) : random(random) {}

    std::string Make(Layout& layout)
    {
        int kind = Pick(7);
        layout = {};
        layout.wide = kind >= 3;
        layout.bigEndian = kind == 4 || kind == 6;
        std::string bom = kind == 2 ? "\xEF\xBB\xBF" : kind == 3 ? "\xFF\xFE" : kind == 4 ? "\xFE\xFF" : "";
        layout.bomSize = bom.size();
        bool dos = Pick(2) == 0;
        bool mixed = Pick(3) == 0;
        // Lines that stop a rewrite come in a few files only, so that most files can be rewritten.
        nuls = Pick(6) == 0;
        wideChars = layout.wide && Pick(4) == 0;
        bool longLines = Pick(6) == 0;
        std::vector<unsigned> units;
        // The format check looks no further than a line end 128 bytes into the file; now and
        // then the first line end lies past the part it examines (8192 bytes).
        const bool farLineEnd = Pick(5) == 0;
        for (int i = 0; i < (layout.wide ? (farLineEnd ? 4600 : 70) : (farLineEnd ? 9000 : 130)); ++i)
            units.push_back('h');
        if (dos)
            units.push_back('\r');
        units.push_back('\n');
        int lines = Pick(25);
        for (int l = 0; l < lines; ++l) {
            if (longLines && Pick(5) == 0) {
                // Sometimes letters stand across the place where the reader cuts the line.
                const int across = Pick(2) ? 8186 + Pick(8) : -10;
                for (int i = 0; i < 10000; ++i)
                    units.push_back(i >= across && i < across + 4 ? static_cast<unsigned>("abca"[i - across])
                                    : Pick(50) == 0                ? 'a'
                                                                   : 'x');
            } else {
                int length = Pick(30);
                for (int i = 0; i < length; ++i)
                    units.push_back(Unit());
            }
            bool last = l + 1 == lines;
            if (last && Pick(3) == 0)
                break;  // no final line end
            if (mixed) {
                int end = Pick(3);
                for (int r = 0; r < end; ++r)
                    units.push_back('\r');
            } else if (dos) {
                units.push_back('\r');
            }
            units.push_back('\n');
        }
        std::string file = bom;
        for (unsigned u : units) {
            if (!layout.wide) {
                file += static_cast<char>(u);
            } else if (layout.bigEndian) {
                file += static_cast<char>(u >> 8);
                file += static_cast<char>(u & 0xFF);
            } else {
                file += static_cast<char>(u & 0xFF);
                file += static_cast<char>(u >> 8);
            }
        }
        if (layout.wide && Pick(4) == 0)
            file += '!';  // an odd last byte
        const std::size_t block = std::min<std::size_t>(file.size(), 8192);
        layout.utf8 = kind == 2 || (!layout.wide && CheckUtf8(reinterpret_cast<const unsigned char*>(file.data()), block,
                                                               file.size() > block)
                                                         .wellFormed);
        return file;
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

private:
    unsigned Unit()
    {
        static const char common[] = "abcABCxy _";
        int roll = Pick(100);
        if (roll < 85)
            return static_cast<unsigned char>(common[Pick(sizeof common - 1)]);
        if (roll < 89)
            return static_cast<unsigned>(1 + Pick(4));  // the marker bytes
        if (roll < 93)
            return static_cast<unsigned>(0x80 + Pick(0x80));
        if (roll < 96)
            return '\r';
        if (roll < 98 && nuls)
            return 0;
        if (wideChars)
            return 0x0400 + static_cast<unsigned>('a' + Pick(3));  // above 0xFF, low byte a letter
        return 'a';
    }

    bool nuls = false;
    bool wideChars = false;
    std::mt19937& random;
};

class Swap : public TSFTextSwap {
public:
    using TSFTextSwap::TSFTextSwap;
};

// A run with its replace engine over a fresh folder, messages recorded.
class TextSwapPropertyTest : public ::testing::Test {
protected:
    TextSwapPropertyTest() { SetCharLocale(".ACP"); }

    TempDir dir;
    MessageRecorder boxes;
    RecordingSink sink;
    TSearchHost host;
    TSearchRun run{sink, host};
    Swap swap{run, "", 0};
};

TEST_F(TextSwapPropertyTest, ARewrittenFileDiffersOnlyInItsSubstitutions)
{
    std::mt19937 random(20261213);
    FileMaker maker(random);
    static const char* const replacements[] = {"", "Z", "ZZZZZZ", "a", "A\\nb", "\\\\n", "q\\n", "\x01\xE9"};
    int counts[3] = {};
    const std::string path = dir / "f.txt";
    const std::string backup = path + ".SiftonBak";

    for (int round = 0; round < 600; ++round) {
        Layout layout;
        std::string original = maker.Make(layout);
        dir.Write("f.txt", original);
        std::string search;
        for (int i = 1 + maker.Pick(2) + (maker.Pick(4) == 0); i > 0; --i)
            search += "abc "[maker.Pick(i == 1 ? 3 : 4)];
        Options options;
        options.ignoreCase = maker.Pick(2);
        options.wholeWord = maker.Pick(4) == 0;
        options.newlines = maker.Pick(2);
        options.rollback = maker.Pick(2);
        std::string typed = replacements[maker.Pick(std::size(replacements))];
        std::string stored = typed;
        if (options.newlines) {
            // The typed text as the engine stores it: "\n" a line break, "\\n" a backslash and 'n'.
            std::size_t at = 0;
            while ((at = stored.find("\\n", at)) != std::string::npos) {
                if (at > 0 && stored[at - 1] == '\\')
                    stored.erase(at, 1);
                else
                    stored.replace(at, 2, "\n");
                ++at;
            }
        }
        Expectation expected = Reference(original, layout).Substitute(search, stored, options);

        std::uint32_t swapOptions = ListSwaps | (options.newlines ? unsigned{NewlinesInOutput} : 0u) |
                                    (options.rollback ? unsigned{AllowRollback} : 0u);
        TSearchRequest request{search, "f.txt", dir.Path(),
                               (options.ignoreCase ? IgnoreCase : 0u) | (options.wholeWord ? WholeWord : 0u)};
        swap.totalSwaps = 0;
        swap.options = swapOptions;
        swap.SetSwapText(typed.c_str());
        run.RunSearch(request, swap, swapOptions, true);

        SCOPED_TRACE("round " + std::to_string(round) + " search '" + search + "' replacement '" + typed + "'");
        ++counts[static_cast<int>(expected.kind)];
        std::string now = ReadFileBytes(path);
        switch (expected.kind) {
        case Expectation::Kind::Unchanged:
            ASSERT_EQ(now, original);
            break;
        case Expectation::Kind::Refused: {
            ASSERT_EQ(now, original);
            auto refusal = std::find_if(sink.entries.begin(), sink.entries.end(), [&](const std::string& entry) {
                return entry.rfind("E:File \"" + path + "\" has not been changed: line ", 0) == 0 ||
                       entry.rfind("E:File \"" + path + "\" has not been changed: its UTF-8 text", 0) == 0;
            });
            ASSERT_NE(refusal, sink.entries.end());
            ASSERT_EQ(swap.totalSwaps, 0);
            break;
        }
        case Expectation::Kind::Rewritten:
            ASSERT_EQ(now, expected.bytes);
            ASSERT_GT(swap.totalSwaps, 0);
            if (options.rollback) {
                ASSERT_EQ(ReadFileBytes(backup), original);
                bool commit = maker.Pick(2);
                swap.SettleBackups(dir.Path().c_str(), commit, false);
                ASSERT_EQ(ReadFileBytes(path), commit ? expected.bytes : original);
            }
            break;
        }
        ASSERT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 1)
            << "a temporary file or a backup was left";
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    }
    // Every kind of outcome was seen often enough to mean something.
    std::printf("unchanged %d, refused %d, rewritten %d\n", counts[0], counts[1], counts[2]);
    EXPECT_GT(counts[0], 30);
    EXPECT_GT(counts[1], 30);
    EXPECT_GT(counts[2], 200);
}

// The reference for regular expressions: each line searched with the library's own re_search
// from the end of the match before, one character further after an empty match, an empty match
// right behind a match not counted (as a stream editor's global substitution does); each match
// replaced by the typed replacement with its references filled in.
class RegexReference {
public:
    RegexReference(const std::string& pattern, bool ignoreCase)
    {
        buffer.fastmap = static_cast<char*>(std::malloc(256));
        if (ignoreCase) {
            buffer.translate = static_cast<unsigned char*>(std::malloc(256));
            for (int c = 0; c < 256; ++c)
                buffer.translate[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        compiled = re_compile_pattern(pattern.data(), pattern.size(), &buffer) == nullptr;
    }
    ~RegexReference()
    {
        regfree(&buffer);
        std::free(registers.start);
        std::free(registers.end);
    }
    bool Compiled() const { return compiled; }
    std::size_t Groups() const { return buffer.re_nsub; }

    // The file with its lines substituted; `count` gets the substitutions.
    std::string Substitute(const std::string& file, const std::string& typed, bool groups, bool newlines, int& count)
    {
        std::string lineEnd = "\n";
        if (std::size_t feed = file.find('\n'); feed != std::string::npos && feed > 0 && file[feed - 1] == '\r')
            lineEnd = "\r\n";
        std::string out;
        count = 0;
        for (std::size_t start = 0; start < file.size();) {
            std::size_t feed = std::min(file.find('\n', start), file.size());
            std::size_t contentEnd = feed;
            while (contentEnd > start && file[contentEnd - 1] == '\r')
                --contentEnd;
            out += Line(file.substr(start, contentEnd - start), typed, groups, newlines, lineEnd, count);
            out += file.substr(contentEnd, feed + 1 - contentEnd);
            start = feed + 1;
        }
        return out;
    }

private:
    std::string Line(const std::string& line, const std::string& typed, bool groups, bool newlines,
                     const std::string& lineEnd, int& count)
    {
        const auto length = static_cast<regoff_t>(line.size());
        std::string out;
        regoff_t start = 0;
        regoff_t copied = 0;
        regoff_t previousEnd = -1;
        while (start <= length) {
            if (re_search(&buffer, line.data(), length, start, length - start, &registers) < 0)
                break;
            const regoff_t s = registers.start[0];
            const regoff_t e = registers.end[0];
            if (s == e && s == previousEnd) {
                start = s + 1;
                continue;
            }
            out += line.substr(static_cast<std::size_t>(copied), static_cast<std::size_t>(s - copied));
            out += Expand(typed, groups, newlines, line, lineEnd);
            ++count;
            copied = previousEnd = e;
            start = s == e ? e + 1 : e;
        }
        return out + line.substr(static_cast<std::size_t>(copied));
    }

    std::string Expand(const std::string& typed, bool groups, bool newlines, const std::string& line,
                       const std::string& lineEnd) const
    {
        std::string out;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            const char c = typed[i];
            const char next = i + 1 < typed.size() ? typed[i + 1] : '\0';
            if (c != '\\' || next == '\0') {
                out += c;
                continue;
            }
            if (groups && (next == '&' || (next >= '1' && next <= '9'))) {
                const std::size_t g = next == '&' ? 0 : static_cast<std::size_t>(next - '0');
                if (g < registers.num_regs && registers.start[g] >= 0)
                    out += line.substr(static_cast<std::size_t>(registers.start[g]),
                                       static_cast<std::size_t>(registers.end[g] - registers.start[g]));
            } else if (groups && next == '\\') {
                out += '\\';
            } else if (newlines && next == 'n') {
                // Without references a backslash right after another one makes "\\n" stay as it is.
                if (!groups && i > 0 && typed[i - 1] == '\\')
                    out += 'n';
                else
                    out += lineEnd;
            } else {
                out += c;
                continue;  // the next character stands for itself
            }
            ++i;
        }
        return out;
    }

    re_pattern_buffer buffer{};
    re_registers registers{};
    bool compiled = false;
};

TEST_F(TextSwapPropertyTest, ARegularExpressionReplacesAsItsOwnSearchFromEachMatchEnd)
{
    std::mt19937 random(20261214);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    static const char* const fragments[] = {
        "a*", "b*", "x*", "a+", "ab*", "\\<a", "a\\>", "\\ba", "\\Ba", "b\\B", "^a*", "a*$", "^", "$", "\\<",
        "\\>", "\\b", "\\B", "\\(a\\)\\(b*\\)", "\\(a\\|b\\)\\1", "\\(ab\\)*", "a\\|b*", "\\w+", " *",
        "\\(\\<a\\)\\|\\(b\\>\\)", "\\(a*\\)\\(b*\\)", "[ab]*", "\\W*", "_\\|$", "[ab]*_", ".*b", "\\(A\\)?"};
    static const char* const replacements[] = {"", "X", "<\\&>", "\\&\\&", "\\1", "[\\2\\1]", "\\\\", "\\9",
                                               "y\\nz", "\\\\n", "\\q"};
    const std::string path = dir / "f.txt";
    int substituted = 0;
    for (int round = 0; round < 800; ++round) {
        std::string file;
        const bool dos = pick(3) == 0;
        for (int lines = pick(6); lines > 0; --lines) {
            for (int n = pick(12); n > 0; --n)
                file += "ab A_ "[pick(6)];
            file += dos ? "\r\n" : "\n";
        }
        if (pick(3) == 0)
            file += "ab a";  // no final line end
        std::string pattern = fragments[pick(std::size(fragments))];
        if (pick(3) == 0)
            pattern += fragments[pick(std::size(fragments))];
        const bool ignoreCase = pick(3) == 0;
        const bool groups = pick(2);
        const bool newlines = pick(3) == 0;
        RegexReference reference(pattern, ignoreCase);
        ASSERT_TRUE(reference.Compiled()) << pattern;
        // A replacement that refers only to groups the pattern has (the run refuses others).
        std::string typed;
        do {
            typed = replacements[pick(std::size(replacements))];
        } while (groups && ((typed.find("\\2") != std::string::npos && reference.Groups() < 2) ||
                            (typed.find("\\1") != std::string::npos && reference.Groups() < 1) ||
                            (typed.find("\\9") != std::string::npos && reference.Groups() < 9)));
        int count = 0;
        const std::string expected = reference.Substitute(file, typed, groups, newlines, count);

        dir.Write("f.txt", file);
        const std::uint32_t swapOptions = ListSwaps | (groups ? unsigned{GroupReferences} : 0u) |
                                          (newlines ? unsigned{NewlinesInOutput} : 0u);
        TSearchRequest request{pattern, "f.txt", dir.Path(), RegExpr | (ignoreCase ? IgnoreCase : 0u)};
        swap.totalSwaps = 0;
        swap.options = swapOptions;
        swap.SetSwapText(typed.c_str());
        SCOPED_TRACE("round " + std::to_string(round) + " pattern '" + pattern + "' replacement '" + typed + "'" +
                     (groups ? " groups" : "") + (newlines ? " newlines" : "") + (ignoreCase ? " ignore case" : ""));
        ASSERT_TRUE(swap.CheckGroupReferences(pattern.c_str(), request.options));
        run.RunSearch(request, swap, swapOptions, true);
        ASSERT_EQ(ReadFileBytes(path), expected) << "from " << file;
        ASSERT_EQ(swap.totalSwaps, count) << "from " << file;
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
        substituted += count > 0;
    }
    std::printf("%d of 800 files had substitutions\n", substituted);
    EXPECT_GT(substituted, 500);
}

}  // namespace
