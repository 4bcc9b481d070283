// The rule of every replacement: a rewritten file differs from the original only in the
// substitutions. Random files in every text format, random search texts, options and
// replacements; each result is compared byte for byte with a substitution computed here from
// the original bytes, independently of the engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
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
        unixFormat = true;
        for (std::size_t i = 0; i < units; ++i)
            if (Low(i) == '\n') {
                unixFormat = !(i > 0 && Low(i - 1) == '\r');
                break;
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
            // The reader hands a line longer than the limit over in pieces, one unit dropped
            // after each cut.
            std::vector<Piece> pieces;
            std::size_t at = 0;
            while (line.contentSize - at > kLineLimit) {
                pieces.push_back({at, at + kLineLimit});
                at += kLineLimit + 1;
            }
            pieces.push_back({at, line.contentSize});
            std::vector<Piece> matches;
            for (const Piece& piece : pieces)
                for (const Piece& m : Matches(line.contentStart + piece.start, piece.end - piece.start, search, options))
                    matches.push_back({piece.start + m.start, piece.start + m.end});
            if (!matches.empty()) {
                bool nulOrWide = false;
                for (std::size_t i = 0; i < line.contentSize; ++i)
                    nulOrWide |= Low(line.contentStart + i) == 0 || High(line.contentStart + i) != 0;
                if (pieces.size() > 1 || nulOrWide || (layout.utf8 && !utf8Replacement)) {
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
            if (c == '\n' && !unixFormat)
                put('\r');
            put(c);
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
    bool unixFormat = true;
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
        // The format check looks no further than a line end 128 bytes into the file.
        for (int i = 0; i < (layout.wide ? 70 : 130); ++i)
            units.push_back('h');
        if (dos)
            units.push_back('\r');
        units.push_back('\n');
        int lines = Pick(25);
        for (int l = 0; l < lines; ++l) {
            if (longLines && Pick(5) == 0) {
                for (int i = 0; i < 10000; ++i)
                    units.push_back(Pick(50) == 0 ? 'a' : 'x');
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

TEST(TextSwapPropertyTest, ARewrittenFileDiffersOnlyInItsSubstitutions)
{
    SetCharLocale(".ACP");
    TempDir dir;
    MessageRecorder boxes;
    RecordingSink sink;
    TSearchHost host;
    TSearchRun run(sink, host);
    Swap swap(run, "", 0);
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

}  // namespace
