#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "MessageRecorder.h"
#include "TempDir.h"
#include "text/TextFormat.h"

namespace {

using namespace std::string_literals;

std::string Describe(TextFormat f)
{
    char text[kFormatTextSize];
    return DescribeFormat(f, text);
}

struct FormatCase {
    const char* name;
    std::string bytes;
    TextFormat word;
    std::string message;  // expected explanation ("" for none)
};

TEST(TextFormat, AscertainsEveryFormatFromTheFirstBytes)
{
    std::string text100(100, 'x');
    std::string late = std::string(200, 'a') + "\n" + std::string(4799, 'b') + "\xE9" + "tail";
    const FormatCase cases[] = {
        {"dos", "abc\r\ndef", tf::Ascii, ""},
        {"unix", "abc\n", tf::Ascii | tf::Unix, ""},
        {"no line end", "abc", tf::Ascii, ""},
        {"line feed first", "\nabc", tf::Ascii | tf::Unix, ""},
        {"utf8 bom unix", "\xEF\xBB\xBF" "abc\n", tf::Utf8 | tf::Unix | tf::Bom, ""},
        {"utf8 bom dos", "\xEF\xBB\xBF" "abc\r\n", tf::Utf8 | tf::Bom, ""},
        {"utf16le bom", "\xFF\xFE" "a\0\r\0\n\0"s, tf::Unicode | tf::Bom, ""},
        {"utf16be bom", "\xFE\xFF\0a\0b"s, tf::Unicode | tf::BigEndian | tf::Bom, ""},
        {"utf16le bom unix", "\xFF\xFE" "a\0\n\0"s, tf::Unicode | tf::Unix | tf::Bom, ""},
        {"utf16le", "a\0b\0"s, tf::Unicode, ""},
        {"utf16be", "\0a\0b"s, tf::Unicode | tf::BigEndian, ""},
        {"utf16be unix", "\0a\0\n\0b"s, tf::Unicode | tf::Unix | tf::BigEndian, ""},
        {"utf16le bom impossible first", "\xFF\xFE\0\x04\0"s, tf::Unicode | tf::Bom | tf::Invalid, ""},
        {"utf16be bom impossible first", "\xFE\xFF\x04\x10\0"s, tf::Unicode | tf::BigEndian | tf::Bom | tf::Invalid,
         ""},
        {"non-latin", "\xFF\xFE" "A\x04" "b\0"s, tf::Unicode | tf::Bom | tf::NonLatin,
         "*** File \"F\" is non-Latin Unicode. Character '?' (hex 0x441) found at file offset 2 (Sifton can only handle Latin characters)"},
        {"non-latin OE ligature shown in code page", "\xFF\xFE" "a\0\x52\x01"s, tf::Unicode | tf::Bom | tf::NonLatin,
         "*** File \"F\" is non-Latin Unicode. Character '\x8C' (hex 0x152) found at file offset 4 (Sifton can only handle Latin characters)"},
        {"bad utf8 bom", "\xEF\xBB" "xabc", tf::Binary, ""},
        {"bad utf16be bom", "\xFE" "abcd", tf::Binary, ""},
        {"bad utf16le bom", "\xFF" "abcd", tf::Binary, ""},
        {"bom in short file", "\xFF\xFE" "a\0"s, tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xFF' (ascii code 255, hex 0xFF) found at file offset 0"},
        {"accent at 50", text100.substr(0, 50) + "\xE9" + text100.substr(51), tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xE9' (ascii code 233, hex 0xE9) found at file offset 50"},
        {"accent after the examined part", late, tf::Ascii | tf::Unix, ""},
        {"lone EF then text", "\xEF" "ABCDEF", tf::Ascii, ""},
        {"lone EF then another", "\xEF" "ABC\x01" "DEF", tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xEF' (ascii code 239, hex 0xEF) found at file offset 0"},
        {"nul at 10", "0123456789\0abc"s, tf::Binary,
         "*** File \"F\" is not text. Unprintable character '0' (ascii code 0, hex 0x0) found at file offset 10"},
        {"lone nul", "\0"s, tf::Binary,
         "*** File \"F\" is not text. Unprintable character '0' (ascii code 0, hex 0x0) found at file offset 0"},
        {"utf16 control", "a\0\x01\0"s, tf::Binary,
         "*** File \"F\" is invalid Unicode. Unprintable character '\x01' (ascii code 1, hex 0x1) found at file offset 2"},
        {"escape is text", "a\x1b[1mb\n", tf::Ascii | tf::Unix, ""},
        {"one byte", "a", tf::Ascii, ""},
        {"byte order mark alone", "\xEF\xBB\xBF", tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xEF' (ascii code 239, hex 0xEF) found at file offset 0"},
        {"carriage return alone", "\r", tf::Ascii, ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.Write("f", c.bytes);
        int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(lseek(fd, 1, SEEK_SET), 1);
        char message[8191];
        TextFormat word = AscertainFormat(fd, "F", message, sizeof message, 0);
        EXPECT_EQ(word, c.word) << c.name << " (" << Describe(word) << ")";
        EXPECT_EQ(std::string(message), c.message) << c.name;
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1) << c.name << ": the file position must be kept";
        close(fd);
    }
}

TEST(TextFormat, ToleranceAcceptsUnprintableBytesButNeverANul)
{
    TempDir dir;
    std::string path = dir.Write("f", "ab\x01" "cd\x02" "ef\n");
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(AscertainFormat(fd, "f", nullptr, 0, 2), tf::Ascii | tf::Unix);
    EXPECT_EQ(AscertainFormat(fd, "f", nullptr, 0, 1), tf::Binary);
    close(fd);
    path = dir.Write("g", "0123456789\0abc"s);
    fd = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(AscertainFormat(fd, "g", nullptr, 0, 100), tf::Binary);
    close(fd);
}

TEST(TextFormat, DescribesFormatWords)
{
    const std::pair<TextFormat, const char*> cases[] = {
        {0, "unknown file type"},
        {tf::Ascii, "ascii"},
        {tf::Ascii | tf::Unix, "ascii, Unix"},
        {tf::Utf8 | tf::Bom, "UTF-8, with Byte Order Mark"},
        {tf::Utf8 | tf::Unix | tf::Bom, "Unix, UTF-8, with Byte Order Mark"},
        {tf::Unicode | tf::Bom, "Unicode, little-endian, with Byte Order Mark"},
        {tf::Unicode | tf::BigEndian | tf::Bom, "Unicode, big-endian, with Byte Order Mark"},
        {tf::Unicode, "Unicode, little-endian"},
        {tf::Unicode | tf::Unix | tf::BigEndian, "Unix, Unicode, big-endian"},
        {tf::Unicode | tf::Bom | tf::Invalid, "invalid, Unicode, with Byte Order Mark"},
        {tf::Unicode | tf::Bom | tf::NonLatin, "Unicode, with Byte Order Mark, non-Latin"},
        {tf::Binary, "binary"},
        {tf::ZeroLength, "zero-length"},
        {tf::Invalid, "invalid"},
    };
    for (const auto& [word, text] : cases)
        EXPECT_EQ(Describe(word), text) << std::hex << word;
}

TEST(TextFormat, OpenAndAscertainKeepsTextFilesOpenAtTheirStart)
{
    TempDir dir;
    int fd = 99;
    char message[260];
    EXPECT_EQ(OpenAndAscertainFormat(dir.Write("empty", "").c_str(), message, sizeof message, &fd, 0), tf::ZeroLength);
    EXPECT_GE(fd, 0) << "an empty file stays open";
    close(fd);

    EXPECT_EQ(OpenAndAscertainFormat(dir.Write("text", "abc\n").c_str(), message, sizeof message, &fd, 0),
              tf::Ascii | tf::Unix);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    close(fd);

    EXPECT_EQ(OpenAndAscertainFormat(dir.Write("bin", "\x01\x02\x03").c_str(), message, sizeof message, &fd, 0),
              tf::Binary);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(OpenAndAscertainFormat(dir.Write("nl", "\xFF\xFE\x41\x04\0"s).c_str(), message, sizeof message, &fd, 0),
              tf::Unicode | tf::Bom | tf::NonLatin);
    EXPECT_EQ(fd, -1);
}

TEST(TextFormat, AFileThatCannotBeOpenedGivesZeroAndTheSystemText)
{
    TempDir dir;
    std::string missing = dir / "gone.txt";
    int fd = 7;
    char message[8191];
    EXPECT_EQ(OpenAndAscertainFormat(missing.c_str(), message, sizeof message, &fd, 0), 0);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(std::string(message), "Could not open \"" + missing + "\"  ***Problem: No such file or directory");

    MessageRecorder boxes;
    EXPECT_EQ(OpenAndAscertainFormat(missing.c_str(), nullptr, 0, nullptr, 0), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Could not open \"" + missing + "\"\n ***Problem: No such file or directory");
}

TEST(TextFormat, ADescriptorThatCannotBeReadIsInvalid)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    char message[8191];
    EXPECT_EQ(AscertainFormat(pipeFds[0], "pipe", message, sizeof message, 0), tf::Invalid);
    EXPECT_EQ(std::string(message).rfind("*** Could not examine the file \"pipe\" to find its format  ***Problem: ", 0), 0u)
        << message;
    close(pipeFds[0]);
    close(pipeFds[1]);

    TempDir dir;
    int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(AscertainFormat(fd, "dir", message, sizeof message, 0), tf::Invalid);
    EXPECT_EQ(std::string(message), "*** Could not read the file \"dir\" to find its format  ***Problem: Is a directory");
    close(fd);
}

}  // namespace
