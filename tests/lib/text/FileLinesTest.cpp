// Reading around the line reader: the line end a file uses first and one line read whole, over
// real files, with the places that matter on both sides of a 64 KiB read block.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "TempDir.h"
#include "text/FileLines.h"

namespace {

using namespace std::string_literals;

constexpr TextFormat kWideBigEndian = tf::Unicode | tf::BigEndian;

// Turns ASCII into 16-bit text by adding a zero byte to each character: "a" gives 00 61
// big-endian, else 61 00. Without the s suffix, "\0" would count as an empty string.
std::string Wide(const std::string& narrow, bool bigEndian = false)
{
    std::string out;
    for (char c : narrow)
        out += bigEndian ? "\0"s + c : c + "\0"s;
    return out;
}

class FileLinesTest : public ::testing::Test {
protected:
    int Open(const std::string& content)
    {
        Close();
        fd = open(dir.Write("f.txt", content).c_str(), O_RDONLY);
        return fd;
    }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        // The reset keeps a later Close from closing a number that may by then belong to another
        // file.
        fd = -1;
    }
    ~FileLinesTest() override { Close(); }

    TempDir dir;
    int fd = -1;
};

TEST_F(FileLinesTest, TheLineEndAFileUsesFirst)
{
    // Behind these 65535 bytes the CR lies at offset 65535, the last of the first 64 KiB, and the
    // LF at 65536. The 16-bit case does the same with 32767 units: CR at 65534, LF at 65536.
    const std::string block(65535, 'x');  // the next byte is the first of the second block
    struct Case {
        const char* name;
        std::string content;
        TextFormat format;
        std::string lineEnd;
    };
    // A CR counts towards the line end only directly before the first LF, and a doubled one gives
    // plain CR LF. Without any LF a CR is the answer, and without either it is LF.
    const Case cases[] = {
        {"LF", "a\nb\r\n", tf::Ascii, "\n"},
        {"CR LF", "a\r\nb\n", tf::Ascii, "\r\n"},
        {"CR CR LF", "a\r\r\nb\n", tf::Ascii, "\r\n"},
        {"a lone CR before the first LF", "a\rb\nc\r\n", tf::Ascii, "\n"},
        {"CR only", "a\rb\r", tf::Ascii, "\r"},
        {"none", "ab", tf::Ascii, "\n"},
        {"empty", "", tf::Ascii, "\n"},
        {"CR and LF in two blocks", block + "\r\n", tf::Ascii, "\r\n"},
        {"far past the start", std::string(200000, 'x') + "\r\n", tf::Ascii, "\r\n"},
        {"16-bit", "\xFF\xFE" + Wide("a\r\nb\n"), tf::Unicode, "\r\n"},
        {"16-bit big-endian", "\xFE\xFF" + Wide("a\rb\r", true), kWideBigEndian, "\r"},
        {"16-bit, a CR unit across blocks", Wide(std::string(32767, 'x') + "\r\n"), tf::Unicode, "\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_GE(Open(c.content), 0);
        EXPECT_EQ(FirstLineEnd(fd, c.format), c.lineEnd) << c.name;
    }
}

TEST_F(FileLinesTest, ALineReadWhole)
{
    const std::string longLine(100000, 'y');
    struct Case {
        const char* name;
        std::string content;
        std::uint64_t offset;
        TextFormat format;
        WholeLine result;
        std::string line;
    };
    // Offsets are in bytes: the 16-bit case starts at 10, behind 2 bytes of mark and four units of
    // 2 bytes.
    const Case cases[] = {
        {"first line", "ab\r\r\ncd\n", 0, tf::Ascii, WholeLine::Read, "ab"},
        {"from an offset", "ab\ncd\r\n", 3, tf::Ascii, WholeLine::Read, "cd"},
        {"last line without a line end", "ab\ncd\r", 3, tf::Ascii, WholeLine::Read, "cd\r"},
        {"across blocks", "z\n" + longLine + "\r\nrest", 2, tf::Ascii, WholeLine::Read, longLine},
        {"too long", longLine + "\n", 0, tf::Ascii, WholeLine::TooLong, ""},
        {"16-bit", "\xFF\xFE" + Wide("ab\r\ncd\n"), 10, tf::Unicode, WholeLine::Read, "cd"},
        {"16-bit big-endian", "\xFE\xFF" + Wide(longLine + "\n", true), 2, kWideBigEndian,
         WholeLine::Read, longLine},
    };
    for (const Case& c : cases) {
        ASSERT_GE(Open(c.content), 0);
        // Old content must not survive the call: a line that is too long leaves the string empty.
        std::string line = "left over";
        // One less than the line's 100000 characters, so the limit is missed by the smallest
        // amount.
        const std::size_t limit = c.result == WholeLine::TooLong ? longLine.size() - 1 : 1u << 20;
        EXPECT_EQ(ReadWholeLine(fd, c.offset, c.format, limit, line), c.result) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
    }
}

}  // namespace
