/*
 * Drives the line reader and writer through real descriptors and compares lines and file bytes
 * exactly. Reader, writer and block size are state shared by the whole process, so a descriptor
 * must go through InitLineReader or InitLineWriter before its first line, and written text is
 * complete only after FlushLineWriter. The tests pass formats as numbers: in the cases 0x10 goes
 * with bare line feeds, 0x20 with 16-bit units, 0x80 with the high byte first and 0x100 with a
 * byte order mark. The last tests join both halves: what is read and written back must be the same
 * file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "LineIO.h"
#include "MessageRecorder.h"
#include "TempDir.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Every reader case runs at these block sizes, so that lines, carriage returns and line
// feeds fall on block boundaries.
const std::size_t kBlockSizes[] = {1, 2, 3, 7, 16, 4096, 8191, 8192, 8193, 16384, 0 /* default */};

// The block size is global, so it is put back on every way out of the scope, also when an ASSERT
// returns early. The old value is read in the initializer, before the body replaces it.
class BlockSizeGuard {
public:
    explicit BlockSizeGuard(std::size_t size) : previous(LineReaderBlockSize()) { SetLineReaderBlockSize(size); }
    ~BlockSizeGuard() { SetLineReaderBlockSize(previous); }

private:
    std::size_t previous;
};

// Returns the lines up to the first null result. The format is taken as given, not detected. Each
// line is copied as a C string before `dest` is used again, so it ends at its first NUL byte:
// "a\0b" is compared as "a".
Lines ReadAll(const std::string& path, TextFormat format)
{
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << path;
    InitLineReader(fd, format);
    Lines lines;
    char dest[8192];
    bool unicode = format & tf::Unicode;
    while (char* line = unicode ? ReadUnicodeLine(dest, sizeof dest, fd) : ReadTextLine(dest, sizeof dest, fd))
        lines.emplace_back(line);
    close(fd);
    return lines;
}

// Widens each byte to a 16-bit unit with a zero high byte: "a" becomes 61 00, or 00 61 when
// big-endian. It adds no byte order mark; the callers put one in front.
std::string Utf16(const std::string& s, bool bigEndian)
{
    std::string out;
    for (char c : s) {
        if (bigEndian)
            out += '\0';
        out += c;
        if (!bigEndian)
            out += '\0';
    }
    return out;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    TextFormat format;
    Lines lines;
};

// A line holds at most 8191 characters, the 8192-byte buffer less its terminator. In a longer line
// the character at the cut is dropped: 20000 bytes give 8191, 8191 and 3616, with two lost. A cut
// just before the line end leaves an empty line, as with 8192 characters. Returns count as part of
// the line end only when a line feed follows, so a final "x\r" keeps its return.
TEST(LineReader, ReadsLinesAtEveryBlockSize)
{
    std::string x8191(8191, 'x');
    std::string y20000(20000, 'y');
    std::string z9000(9000, 'z');
    const ReadCase cases[] = {
        {"dos", "abc\r\ndef\r\n", 0x8, {"abc", "def"}},
        {"unix no final line end", "abc\ndef", 0x18, {"abc", "def"}},
        {"several returns", "abc\r\r\nx\r", 0x8, {"abc", "x\r"}},
        {"lone return", "a\rb\n", 0x18, {"a\rb"}},
        {"empty lines", "\n\n\nq", 0x18, {"", "", "", "q"}},
        {"nul bytes stay", "a\0b\n"s, 0x18, {"a"}},
        {"utf8 bom skipped", "\xEF\xBB\xBF" "abc\r\nd\r\n", 0x140, {"abc", "d"}},
        {"line of exactly 8191", x8191 + "\r\n" + "next\r\n", 0x8, {x8191, "next"}},
        {"line of 8191 and many returns", x8191 + "\r\r\r\n" + "next", 0x8, {x8191, "next"}},
        {"line of 8192 is cut", x8191 + "Q" + "\nnext", 0x18, {x8191, "", "next"}},
        {"line of 8193 is cut", x8191 + "QR" + "\nnext", 0x18, {x8191, "R", "next"}},
        {"cut line then returns", x8191 + "\rA\r\n", 0x8, {x8191, "A"}},
        {"20000 without line end", y20000, 0x8, {std::string(8191, 'y'), std::string(8191, 'y'), std::string(3616, 'y')}},
        {"utf16le", "\xFF\xFE"s + Utf16("ab\r\ncd\r\n", false), 0x120, {"ab", "cd"}},
        {"utf16be no bom", Utf16("ab\ncd", true), 0xB0, {"ab", "cd"}},
        {"utf16 high bytes ignored", "\xFF\xFE" "a\x01\n\x01" "b\0"s, 0x120, {"a", "b"}},
        {"utf16 odd length", "\xFF\xFE"s + Utf16("ab\ncd", false) + "e", 0x130, {"ab", "cd"}},
        {"utf16 long line", "\xFF\xFE"s + Utf16(z9000 + "\r\nafter\r\n", false), 0x120,
         {std::string(8191, 'z'), std::string(808, 'z'), "after"}},
        {"empty file", "", 0x2, {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.Write("f", c.bytes);
        for (std::size_t block : kBlockSizes) {
            // Must stand before ReadAll, which initialises the reader while this size is in force.
            BlockSizeGuard guard(block);
            EXPECT_EQ(ReadAll(path, c.format), c.lines) << c.name << " at block size " << block;
        }
    }
    FreeLineBuffers();
}

TEST(LineReader, ALineEndSplitBetweenBlocksIsRemovedWhole)
{
    // The carriage return is the last byte of a 16384-byte block, its line feed the first of the next.
    std::string first(16383, 'a');
    TempDir dir;
    std::string path = dir.Write("f", first + "\r\nsecond\r\n");
    BlockSizeGuard guard(16384);
    Lines lines = ReadAll(path, 0x8);
    ASSERT_EQ(lines.size(), 3u);  // 16383 bytes exceed the line limit: cut after 8191
    // The 16383 characters split into 8191, one dropped at the cut, and 8191 more; neither half of
    // the split line end may show up here.
    EXPECT_EQ(lines[1], std::string(16383 - 8192, 'a'));
    EXPECT_EQ(lines[2], "second");
}

// The first file is left with unread text in the reader. Its descriptor is closed, so the next
// open normally gets the same number, and only InitLineReader tells the reader that a new file
// begins. Leftover text would spoil or shorten the 8191-character line.
TEST(LineReader, TheFirstLineOfEveryFileMayBeFullLength)
{
    TempDir dir;
    std::string a = dir.Write("a", "short\nunread rest\n");
    std::string b = dir.Write("b", std::string(8191, 'b') + "\nend\n");
    char dest[8192];
    int fd = open(a.c_str(), O_RDONLY);
    InitLineReader(fd, 0x18);
    ASSERT_STREQ(ReadTextLine(dest, sizeof dest, fd), "short");
    close(fd);
    EXPECT_EQ(ReadAll(b, 0x18), (Lines{std::string(8191, 'b'), "end"}));
}

TEST(LineReader, AFailedReadEndsTheFile)
{
    TempDir dir;
    // A directory can be opened for reading, but read() on it fails, which gives a read error
    // without a broken disk. The second call checks that the end is lasting.
    int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    InitLineReader(fd, 0x8);
    char dest[8192];
    EXPECT_EQ(ReadTextLine(dest, sizeof dest, fd), nullptr);
    EXPECT_EQ(ReadTextLine(dest, sizeof dest, fd), nullptr);
    close(fd);
}

// Returns the bytes of the finished file. The flush has to come before the close, since the writer
// may still hold the last lines in its buffer. O_TRUNC lets the callers reuse one path.
std::string WriteLines(const std::string& path, TextFormat format, const Lines& lines)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    InitLineWriter(fd, format);
    bool unicode = format & tf::Unicode;
    for (const auto& line : lines)
        EXPECT_TRUE(unicode ? uqputs(line.c_str(), fd) : qputs(line.c_str(), fd));
    EXPECT_TRUE(FlushLineWriter());
    close(fd);
    return ReadFileBytes(path);
}

TEST(LineWriter, WritesEachFormatByteForByte)
{
    TempDir dir;
    std::string out = dir / "out";
    EXPECT_EQ(WriteLines(out, 0x1A0, {"ab"}), "\xFE\xFF\0a\0b\0\r\0\n"s);
    // The literal is split because a hex escape would take the following 'a' as another digit. The
    // `s` suffix keeps the NUL bytes, which would otherwise end the string.
    EXPECT_EQ(WriteLines(out, 0x130, {"ab"}), "\xFF\xFE" "a\0b\0\n\0"s);
    EXPECT_EQ(WriteLines(out, 0x20, {"a"}), "a\0\r\0\n\0"s);
    EXPECT_EQ(WriteLines(out, 0x140, {"x", "y"}), "\xEF\xBB\xBF" "x\r\ny\r\n");
    EXPECT_EQ(WriteLines(out, 0x150, {"x"}), "\xEF\xBB\xBF" "x\n");
    // A line feed inside the text also becomes the format's line end, and an empty line writes a
    // line end alone.
    EXPECT_EQ(WriteLines(out, 0x8, {"one\ntwo", ""}), "one\r\ntwo\r\n\r\n");
    EXPECT_EQ(WriteLines(out, 0x18, {"one\ntwo"}), "one\ntwo\n");
    std::string big(40000, 'q');
    EXPECT_EQ(WriteLines(out, 0x18, {big, "end"}), big + "\nend\n");
}

// Each sample ends with a line end, because the writer puts one after every line, and no line is
// longer than 8191 characters, because a cut would lose one.
TEST(LineWriter, AFileReadLineByLineAndWrittenBackIsIdenticalInEveryFormat)
{
    std::string longest(8191, 'w');
    std::string dos = "first line\r\n\r\nsecond\tline\r\n" + longest + "\r\nlast\r\n";
    std::string unix = "first\n\nsecond\n" + longest + "\nlast\n";
    std::string shortDos = "ab\r\ncd\r\n\r\nlast\r\n";
    std::string shortUnix = "ab\ncd\n\nlast\n";
    const std::pair<TextFormat, std::string> cases[] = {
        {0x8, dos},
        {0x18, unix},
        {0x140, "\xEF\xBB\xBF" + dos},
        {0x150, "\xEF\xBB\xBF" + unix},
        {0x120, "\xFF\xFE"s + Utf16(shortDos + longest + "\r\n", false)},
        {0x130, "\xFF\xFE"s + Utf16(shortUnix, false)},
        {0x1A0, "\xFE\xFF"s + Utf16(shortDos, true)},
        {0x1B0, "\xFE\xFF"s + Utf16(shortUnix + longest + "\n", true)},
        {0x20, Utf16(shortDos, false)},
        {0x30, Utf16(shortUnix, false)},
        {0xA0, Utf16(shortDos, true)},
        {0xB0, Utf16(shortUnix, true)},
    };
    TempDir dir;
    for (const auto& [format, bytes] : cases) {
        std::string in = dir.Write("in", bytes);
        std::string out = dir / "out";
        int inFd = open(in.c_str(), O_RDONLY);
        int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Detection must give the exact format, since both the reader and, through it, the writer
        // depend on it. The reader is initialised afterwards and still has to start at the first
        // line.
        ASSERT_EQ(AscertainFormat(inFd, "in", nullptr, 0, 0), format);
        InitLineReader(inFd, format);
        InitLineWriter(outFd, 0);  // writes in the format of the file being read
        char dest[8192];
        bool unicode = format & tf::Unicode;
        while (char* line = unicode ? ReadUnicodeLine(dest, sizeof dest, inFd) : ReadTextLine(dest, sizeof dest, inFd))
            EXPECT_TRUE(unicode ? uqputs(line, outFd) : qputs(line, outFd));
        EXPECT_TRUE(FlushLineWriter());
        close(inFd);
        close(outFd);
        EXPECT_EQ(ReadFileBytes(out), bytes) << std::hex << format;
    }
    FreeLineBuffers();
}

// Every write to /dev/full fails with "no space left". 20000 bytes are too many to stay in the
// buffer, so the failure appears inside the call; a short line is accepted and fails only at the
// flush.
TEST(LineWriter, AFailedWriteIsReportedAndReturnsFalse)
{
    MessageRecorder boxes;
    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    InitLineWriter(fd, 0x18);
    std::string big(20000, 'f');
    EXPECT_FALSE(qputs(big.c_str(), fd));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Ascii writer (qputs) could not write to disk\n ***Problem: No space left on device");
    EXPECT_TRUE(qputs("small", fd)) << "buffered, not yet written";
    EXPECT_FALSE(FlushLineWriter());
    close(fd);
    // Starts the count afresh, so that the single box expected below can only come from the 16-bit
    // writer.
    boxes.Clear();

    fd = open("/dev/full", O_WRONLY);
    InitLineWriter(fd, 0x20);
    EXPECT_FALSE(uqputs(big.c_str(), fd));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Unicode writer (uqputs) could not write to disk\n ***Problem: No space left on device");
    close(fd);
    FreeLineBuffers();
}

}  // namespace
