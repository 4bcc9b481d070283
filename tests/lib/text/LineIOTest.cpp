/*
 * Puts known bytes through the line reader and the line writer by way of real files and compares
 * the result exactly. Reader and writer keep state between calls, so a test first initialises them
 * for a descriptor and format, then moves lines one at a time, and flushes the writer before
 * closing its file. The 16-bit formats have their own read and write calls, yet lines are narrow
 * strings in memory for both. The round trip joins the two halves, with the writer taking its
 * format from the reader.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "text/LineIO.h"
#include "LineReaderBlockSize.h"
#include "MessageRecorder.h"
#include "TempDir.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Every reader case runs at these block sizes, so that lines, carriage returns and line
// feeds fall on block boundaries.
const std::size_t kBlockSizes[] = {1, 2, 3, 7, 16, 4096, 8191, 8192, 8193, 16384, 0 /* default */};

// Reads until the reader returns null and collects the lines. Each is copied as a C string, so it
// ends at its first zero byte: "a\0b" arrives as "a".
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

// Gives each byte a zero high byte and adds no byte order mark; cases that need one put it in
// front themselves.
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

TEST(LineReader, ReadsLinesAtEveryBlockSize)
{
    // The 8192-byte destination holds 8191 characters and the closing zero. A longer line is cut
    // there and the next byte is dropped: 8191 x's and "QR" read as the x's, then "R". Returns
    // before the line feed don't count towards the length.
    std::string x8191(8191, 'x');
    // Each of the two cuts uses up 8192 bytes, 8191 returned and one dropped, which leaves 20000 -
    // 16384 = 3616 for the last line.
    std::string y20000(20000, 'y');
    // The same cut counted in 16-bit units: 9000 - 8192 = 808 remain.
    std::string z9000(9000, 'z');
    // Some literals are split after a hex escape because a following letter such as "a" or "b"
    // would be read as another hex digit. In the case of the high bytes, the unit 0x010A still
    // ends the line, as only its low byte counts.
    const ReadCase cases[] = {
        {"dos", "abc\r\ndef\r\n", tf::Ascii, {"abc", "def"}},
        {"unix no final line end", "abc\ndef", tf::Ascii | tf::Unix, {"abc", "def"}},
        {"several returns", "abc\r\r\nx\r", tf::Ascii, {"abc", "x\r"}},
        {"lone return", "a\rb\n", tf::Ascii | tf::Unix, {"a\rb"}},
        {"empty lines", "\n\n\nq", tf::Ascii | tf::Unix, {"", "", "", "q"}},
        {"nul bytes stay", "a\0b\n"s, tf::Ascii | tf::Unix, {"a"}},
        {"utf8 bom skipped", "\xEF\xBB\xBF" "abc\r\nd\r\n", tf::Utf8 | tf::Bom, {"abc", "d"}},
        {"line of exactly 8191", x8191 + "\r\n" + "next\r\n", tf::Ascii, {x8191, "next"}},
        {"line of 8191 and many returns", x8191 + "\r\r\r\n" + "next", tf::Ascii, {x8191, "next"}},
        {"line of 8192 is cut", x8191 + "Q" + "\nnext", tf::Ascii | tf::Unix, {x8191, "", "next"}},
        {"line of 8193 is cut", x8191 + "QR" + "\nnext", tf::Ascii | tf::Unix, {x8191, "R", "next"}},
        {"cut line then returns", x8191 + "\rA\r\n", tf::Ascii, {x8191, "A"}},
        {"20000 without line end", y20000, tf::Ascii,
         {std::string(8191, 'y'), std::string(8191, 'y'), std::string(3616, 'y')}},
        {"utf16le", "\xFF\xFE"s + Utf16("ab\r\ncd\r\n", false), tf::Unicode | tf::Bom, {"ab", "cd"}},
        {"utf16be no bom", Utf16("ab\ncd", true), tf::Unicode | tf::Unix | tf::BigEndian, {"ab", "cd"}},
        {"utf16 high bytes ignored", "\xFF\xFE" "a\x01\n\x01" "b\0"s, tf::Unicode | tf::Bom, {"a", "b"}},
        {"utf16 odd length", "\xFF\xFE"s + Utf16("ab\ncd", false) + "e", tf::Unicode | tf::Unix | tf::Bom,
         {"ab", "cd"}},
        {"utf16 long line", "\xFF\xFE"s + Utf16(z9000 + "\r\nafter\r\n", false), tf::Unicode | tf::Bom,
         {std::string(8191, 'z'), std::string(808, 'z'), "after"}},
        {"empty file", "", tf::ZeroLength, {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.Write("f", c.bytes);
        for (std::size_t block : kBlockSizes) {
            ScopedLineReaderBlockSize blockSize(block);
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
    ScopedLineReaderBlockSize blockSize(16384);
    Lines lines = ReadAll(path, tf::Ascii);
    ASSERT_EQ(lines.size(), 3u);  // 16383 bytes exceed the line limit: cut after 8191
    // The first cut uses 8192 bytes, so this piece is again 8191 long and fills the destination
    // just as the block ends. A line end removed only in part would show up as an additional line
    // or a stray return.
    EXPECT_EQ(lines[1], std::string(16383 - 8192, 'a'));
    EXPECT_EQ(lines[2], "second");
}

TEST(LineReader, TheFirstLineOfEveryFileMayBeFullLength)
{
    TempDir dir;
    std::string a = dir.Write("a", "short\nunread rest\n");
    std::string b = dir.Write("b", std::string(8191, 'b') + "\nend\n");
    char dest[8192];
    int fd = open(a.c_str(), O_RDONLY);
    InitLineReader(fd, tf::Ascii | tf::Unix);
    ASSERT_STREQ(ReadTextLine(dest, sizeof dest, fd), "short");
    // The rest of this file is still unread. The next open usually gets the same descriptor
    // number, so InitLineReader has to discard the old text even when the number has not changed.
    close(fd);
    EXPECT_EQ(ReadAll(b, tf::Ascii | tf::Unix), (Lines{std::string(8191, 'b'), "end"}));
}

TEST(LineReader, AFailedReadEndsTheFile)
{
    TempDir dir;
    // A directory can be opened for reading, but read() on it fails, which gives a read error
    // without a damaged file. The second call checks that the end is lasting.
    int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    InitLineReader(fd, tf::Ascii);
    char dest[8192];
    EXPECT_EQ(ReadTextLine(dest, sizeof dest, fd), nullptr);
    EXPECT_EQ(ReadTextLine(dest, sizeof dest, fd), nullptr);
    close(fd);
}

std::string WriteLines(const std::string& path, TextFormat format, const Lines& lines)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    InitLineWriter(fd, format);
    bool unicode = format & tf::Unicode;
    for (const auto& line : lines)
        EXPECT_TRUE(unicode ? uqputs(line.c_str(), fd) : qputs(line.c_str(), fd));
    // The flush takes no descriptor and writes to the one given to InitLineWriter, so it must come
    // before the close or the buffered end of the text is lost.
    EXPECT_TRUE(FlushLineWriter());
    close(fd);
    return ReadFileBytes(path);
}

// The mark is written only with tf::Bom. Without tf::Unix a line feed inside the string also
// becomes CR LF, so "one\ntwo" gives two full line ends, and an empty string gives just a line
// end.
TEST(LineWriter, WritesEachFormatByteForByte)
{
    TempDir dir;
    std::string out = dir / "out";
    EXPECT_EQ(WriteLines(out, tf::Unicode | tf::BigEndian | tf::Bom, {"ab"}), "\xFE\xFF\0a\0b\0\r\0\n"s);
    EXPECT_EQ(WriteLines(out, tf::Unicode | tf::Unix | tf::Bom, {"ab"}), "\xFF\xFE" "a\0b\0\n\0"s);
    EXPECT_EQ(WriteLines(out, tf::Unicode, {"a"}), "a\0\r\0\n\0"s);
    EXPECT_EQ(WriteLines(out, tf::Utf8 | tf::Bom, {"x", "y"}), "\xEF\xBB\xBF" "x\r\ny\r\n");
    EXPECT_EQ(WriteLines(out, tf::Utf8 | tf::Unix | tf::Bom, {"x"}), "\xEF\xBB\xBF" "x\n");
    EXPECT_EQ(WriteLines(out, tf::Ascii, {"one\ntwo", ""}), "one\r\ntwo\r\n\r\n");
    EXPECT_EQ(WriteLines(out, tf::Ascii | tf::Unix, {"one\ntwo"}), "one\ntwo\n");
    std::string big(40000, 'q');
    EXPECT_EQ(WriteLines(out, tf::Ascii | tf::Unix, {big, "end"}), big + "\nend\n");
}

TEST(LineWriter, AFileReadLineByLineAndWrittenBackIsIdenticalInEveryFormat)
{
    // The longest line the reader returns whole; one more character would be cut and could not
    // come back identical. The texts also end with a line end, because the writer adds one to
    // every line.
    std::string longest(8191, 'w');
    std::string dos = "first line\r\n\r\nsecond\tline\r\n" + longest + "\r\nlast\r\n";
    std::string unix = "first\n\nsecond\n" + longest + "\nlast\n";
    std::string shortDos = "ab\r\ncd\r\n\r\nlast\r\n";
    std::string shortUnix = "ab\ncd\n\nlast\n";
    const std::pair<TextFormat, std::string> cases[] = {
        {tf::Ascii, dos},
        {tf::Ascii | tf::Unix, unix},
        {tf::Utf8 | tf::Bom, "\xEF\xBB\xBF" + dos},
        {tf::Utf8 | tf::Unix | tf::Bom, "\xEF\xBB\xBF" + unix},
        {tf::Unicode | tf::Bom, "\xFF\xFE"s + Utf16(shortDos + longest + "\r\n", false)},
        {tf::Unicode | tf::Unix | tf::Bom, "\xFF\xFE"s + Utf16(shortUnix, false)},
        {tf::Unicode | tf::BigEndian | tf::Bom, "\xFE\xFF"s + Utf16(shortDos, true)},
        {tf::Unicode | tf::Unix | tf::BigEndian | tf::Bom, "\xFE\xFF"s + Utf16(shortUnix + longest + "\n", true)},
        {tf::Unicode, Utf16(shortDos, false)},
        {tf::Unicode | tf::Unix, Utf16(shortUnix, false)},
        {tf::Unicode | tf::BigEndian, Utf16(shortDos, true)},
        {tf::Unicode | tf::Unix | tf::BigEndian, Utf16(shortUnix, true)},
    };
    TempDir dir;
    for (const auto& [format, bytes] : cases) {
        std::string in = dir.Write("in", bytes);
        std::string out = dir / "out";
        int inFd = open(in.c_str(), O_RDONLY);
        int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The format comes first because the reader is set up with it, and the reader comes before
        // the writer, whose format 0 refers to it.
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

TEST(LineWriter, AFailedWriteIsReportedAndReturnsFalse)
{
    MessageRecorder boxes;
    // On Linux this device opens normally and refuses every write with "No space left on device".
    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    InitLineWriter(fd, tf::Ascii | tf::Unix);
    // Long enough that qputs has to write during the call, while "small" below stays in the buffer
    // and fails only at the flush.
    std::string big(20000, 'f');
    EXPECT_FALSE(qputs(big.c_str(), fd));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Ascii writer (qputs) could not write to disk\n ***Problem: No space left on device");
    EXPECT_TRUE(qputs("small", fd)) << "buffered, not yet written";
    EXPECT_FALSE(FlushLineWriter());
    close(fd);
    // Empties the record so that the count below covers the 16-bit writer alone.
    boxes.Clear();

    fd = open("/dev/full", O_WRONLY);
    InitLineWriter(fd, tf::Unicode);
    EXPECT_FALSE(uqputs(big.c_str(), fd));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Unicode writer (uqputs) could not write to disk\n ***Problem: No space left on device");
    close(fd);
    FreeLineBuffers();
}

}  // namespace
