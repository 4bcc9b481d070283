/*
 * Writes byte strings to temporary files and checks which format word is derived from them,
 * together with the explanation text, the descriptor's state and the error texts. The table test
 * calls AscertainFormat on a descriptor that is already open; other tests call
 * OpenAndAscertainFormat, which opens the path itself and hands a descriptor back for text and
 * empty files but -1 for binary or non-Latin ones. Whoever receives a descriptor closes it. Error
 * texts land in the message buffer, or in a message box when no buffer is given, and
 * MessageRecorder collects those boxes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "MessageRecorder.h"
#include "TempDir.h"
#include "text/TextFormat.h"

namespace {

using namespace std::string_literals;

// The result is a std::string built before the local buffer goes out of scope, so callers never
// hold a pointer into it.
std::string Describe(TextFormat f)
{
    char text[kFormatTextSize];
    return DescribeFormat(f, text);
}

struct FormatCase {
    const char* name;
    // A std::string rather than a char pointer, because many cases hold NUL bytes; those literals
    // carry the s suffix so that their length does not end at the first NUL.
    std::string bytes;
    TextFormat word;
    std::string message;  // expected explanation ("" for none)
};

TEST(TextFormat, AscertainsEveryFormatFromTheFirstBytes)
{
    // Replacing the character at index 50 by 0xE9 keeps the length at 100 and puts the accent at
    // offset 50, the offset its message must name.
    std::string text100(100, 'x');
    // The 0xE9 lies at offset 200 + 1 + 4799 = 5000. It is no longer looked at as an unprintable
    // character there, so the file stays text, but it still counts against UTF-8.
    std::string late = std::string(200, 'a') + "\n" + std::string(4799, 'b') + "\xE9" + "tail";
    // The same layout with a well-formed two-byte character at offsets 5000 and 5001, which is
    // enough to turn the answer from Ascii to Utf8.
    std::string lateUtf8 = std::string(200, 'a') + "\n" + std::string(4799, 'b') + "\xC3\xA9" + "tail";
    // A three-byte character whose last byte lies just beyond the 8192 bytes examined.
    std::string cutAtProbeEnd = "a\n" + std::string(8188, 'b') + "\xE2\x82\xAC" + "tail";
    // Hex escapes are followed by a separate literal where the next character is a hex digit,
    // since "\xBFabc" would be read as one escape. In cutAtProbeEnd the three-byte character
    // starts at 2 + 8188 = 8190, so bytes 8190 and 8191 are examined and byte 8192 is not; the cut
    // must not count as a fault. Messages give the offset in bytes, mark included: in "\xFF\xFE"
    // "c\0\x85\0" the control character is at 2 + 2 = 4. For a surrogate pair the hex value is the
    // first unit, 0xD83D, while the character is shown whole.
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
         "*** File \"F\" is non-Latin Unicode. Character '\xD1\x81' (hex 0x441) found at file offset 2 (Sifton can only handle Latin characters)"},
        {"non-latin OE ligature shown in code page", "\xFF\xFE" "a\0\x52\x01"s, tf::Unicode | tf::Bom | tf::NonLatin,
         "*** File \"F\" is non-Latin Unicode. Character '\xC5\x92' (hex 0x152) found at file offset 4 (Sifton can only handle Latin characters)"},
        {"bad utf8 bom", "\xEF\xBB" "xabc", tf::Binary, ""},
        {"bad utf16be bom", "\xFE" "abcd", tf::Binary, ""},
        {"bad utf16le bom", "\xFF" "abcd", tf::Binary, ""},
        {"bom in short file", "\xFF\xFE" "a\0"s, tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xC3\xBF' (ascii code 255, hex 0xFF) found at file offset 0"},
        {"accent at 50", text100.substr(0, 50) + "\xE9" + text100.substr(51), tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xC3\xA9' (ascii code 233, hex 0xE9) found at file offset 50"},
        {"accent after the examined part", late, tf::Ascii | tf::Unix, ""},
        {"lone EF then text", "\xEF" "ABCDEF", tf::Ascii, ""},
        {"lone EF then another", "\xEF" "ABC\x01" "DEF", tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xC3\xAF' (ascii code 239, hex 0xEF) found at file offset 0"},
        {"nul at 10", "0123456789\0abc"s, tf::Binary,
         "*** File \"F\" is not text. Unprintable character '0' (ascii code 0, hex 0x0) found at file offset 10"},
        {"lone nul", "\0"s, tf::Binary,
         "*** File \"F\" is not text. Unprintable character '0' (ascii code 0, hex 0x0) found at file offset 0"},
        {"utf16 control", "a\0\x01\0"s, tf::Binary,
         "*** File \"F\" is invalid Unicode. Unprintable character '\x01' (ascii code 1, hex 0x1) found at file offset 2"},
        {"escape is text", "a\x1b[1mb\n", tf::Ascii | tf::Unix, ""},
        {"one byte", "a", tf::Ascii, ""},
        // Too short for a byte order mark: the one character U+FEFF.
        {"byte order mark alone", "\xEF\xBB\xBF", tf::Utf8, ""},
        {"carriage return alone", "\r", tf::Ascii, ""},
        {"utf8 without bom", "Caf\xC3\xA9\n", tf::Utf8 | tf::Unix, ""},
        {"utf8 with bom and accents", "\xEF\xBB\xBF" "\xCE\xB1\xCE\xB2\r\n", tf::Utf8 | tf::Bom, ""},
        {"utf8 after the examined part", lateUtf8, tf::Utf8 | tf::Unix, ""},
        {"utf8 then cp1252 after the examined part", "\xC3\xA9\n" + late, tf::Ascii | tf::Unix, ""},
        {"utf8 cut by the end of the probe", cutAtProbeEnd, tf::Utf8 | tf::Unix, ""},
        {"utf8 cut by the end of the file", "abc\n" + std::string(300, 'x') + "\ntail\xE2\x82", tf::Ascii | tf::Unix, ""},
        {"utf16 latin-1 letter", "\xFF\xFE" "c\0\xE9\0\n\0"s, tf::Unicode | tf::Bom | tf::Unix, ""},
        {"utf16 C1 control", "\xFF\xFE" "c\0\x85\0\n\0"s, tf::Binary,
         "*** File \"F\" is invalid Unicode. Unprintable character '\xC2\x85' (ascii code 133, hex 0x85) found at file offset 4"},
        {"non-Latin beyond U+FFFF shown whole", "\xFF\xFE" "a\0\x3D\xD8\x00\xDE"s, tf::Unicode | tf::Bom | tf::NonLatin,
         "*** File \"F\" is non-Latin Unicode. Character '\xF0\x9F\x98\x80' (hex 0xD83D) found at file offset 4 (Sifton can only handle Latin characters)"},
        {"stray continuation byte after the examined part", std::string(200, 'a') + "\n\x80 tail", tf::Ascii | tf::Unix, ""},
        {"fullwidth character first", "\xEF\xBC\x81" "abc", tf::Utf8, ""},
        {"cjk and beyond the BMP", "\xE4\xB8\xAD\xF0\x9F\x98\x80\n", tf::Utf8 | tf::Unix, ""},
        {"lead byte without continuation", "caf\xC3(", tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xC3\x83' (ascii code 195, hex 0xC3) found at file offset 3"},
        {"overlong slash", "a\xC0\xAF", tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xC3\x80' (ascii code 192, hex 0xC0) found at file offset 1"},
        {"surrogate", "a\xED\xA0\x80", tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xC3\xAD' (ascii code 237, hex 0xED) found at file offset 1"},
        {"beyond U+10FFFF", "a\xF4\x90\x80\x80", tf::Binary,
         "*** File \"F\" is not text. Unprintable character '\xC3\xB4' (ascii code 244, hex 0xF4) found at file offset 1"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The cases share one file name, so each Write has to replace the bytes of the case
        // before.
        std::string path = dir.Write("f", c.bytes);
        int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // Moves the descriptor off the start on purpose. The expected words and offsets count from
        // byte 0, so the result is right only if the file is examined from its beginning wherever
        // the descriptor stands.
        ASSERT_EQ(lseek(fd, 1, SEEK_SET), 1);
        char message[8191];
        // The last argument is the number of unprintable bytes to tolerate; with 0 the first one
        // makes the file binary.
        TextFormat word = AscertainFormat(fd, "F", message, sizeof message, 0);
        EXPECT_EQ(word, c.word) << c.name << " (" << Describe(word) << ")";
        // The buffer is not initialised, so an expected "" also requires that an empty string is
        // written when there is nothing to explain.
        EXPECT_EQ(std::string(message), c.message) << c.name;
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1) << c.name << ": the file position must be kept";
        close(fd);
    }
}

// The probe tells the seek whether 8-bit text holds bytes that are not UTF-8 (Windows-1252).
TEST(TextFormat, ProbeTellsEightBitTextFromUtf8)
{
    // These 201 bytes push the accents of the cases to offset 204, behind the part that is
    // searched for unprintable characters; otherwise 0xE9 would make the file binary and there
    // would be no 8-bit text to probe.
    const std::string examined = std::string(200, 'a') + "\n";
    // The flag is the expected notUtf8. One lone 0xE9 is enough to set it, even after a
    // well-formed é or a UTF-8 byte order mark at the front.
    const std::pair<std::string, bool> cases[] = {
        {"plain ascii\n", false},
        {examined + "caf\xC3\xA9", false},
        {examined + "caf\xE9", true},
        {"\xC3\xA9\n" + examined + "caf\xE9", true},
        {"\xEF\xBB\xBF" "abc\n" + examined + "caf\xE9", true},
    };
    TempDir dir;
    for (const auto& [bytes, notUtf8] : cases) {
        std::string path = dir.Write("f", bytes);
        FormatProbe probe;
        // Starts from the opposite of the expected value, so a probe that is left unwritten fails
        // the case.
        probe.notUtf8 = !notUtf8;
        int fd = -1;
        TextFormat word = OpenAndAscertainFormat(path.c_str(), nullptr, 0, &fd, 0, &probe);
        EXPECT_FALSE(word & tf::Unsearchable) << bytes;
        EXPECT_EQ(probe.notUtf8, notUtf8) << bytes;
        // The descriptor is -1 when the file was not left open, and then there is nothing to
        // close.
        if (fd >= 0)
            close(fd);
    }
}

TEST(TextFormat, ToleranceAcceptsUnprintableBytesButNeverANul)
{
    TempDir dir;
    std::string path = dir.Write("f", "ab\x01" "cd\x02" "ef\n");
    int fd = open(path.c_str(), O_RDONLY);
    // The file holds two unprintable bytes, 0x01 and 0x02. A tolerance of 2 accepts both and one
    // of 1 does not. The second call can use the same descriptor because the first leaves its
    // position alone.
    EXPECT_EQ(AscertainFormat(fd, "f", nullptr, 0, 2), tf::Ascii | tf::Unix);
    EXPECT_EQ(AscertainFormat(fd, "f", nullptr, 0, 1), tf::Binary);
    close(fd);
    path = dir.Write("g", "0123456789\0abc"s);
    fd = open(path.c_str(), O_RDONLY);
    // A single NUL settles the matter even though the tolerance of 100 is far from used up.
    EXPECT_EQ(AscertainFormat(fd, "g", nullptr, 0, 100), tf::Binary);
    close(fd);
}

TEST(TextFormat, DescribesFormatWords)
{
    // The order of the parts is fixed but not uniform: Unix follows "ascii" and comes before
    // "UTF-8" and "Unicode". The byte order is named for plain Unicode words and left out once
    // Invalid or NonLatin is set. A word of 0, which also stands for a file that could not be
    // opened, reads "unknown file type".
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
    // The temporary string from Write lives until the end of the whole expression, so its c_str()
    // stays valid during the call.
    EXPECT_EQ(OpenAndAscertainFormat(dir.Write("empty", "").c_str(), message, sizeof message, &fd, 0), tf::ZeroLength);
    EXPECT_GE(fd, 0) << "an empty file stays open";
    close(fd);

    EXPECT_EQ(OpenAndAscertainFormat(dir.Write("text", "abc\n").c_str(), message, sizeof message, &fd, 0),
              tf::Ascii | tf::Unix);
    ASSERT_GE(fd, 0);
    // Examining the file must leave no trace in the position, because the caller reads the text
    // from this descriptor next.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    close(fd);

    EXPECT_EQ(OpenAndAscertainFormat(dir.Write("bin", "\x01\x02\x03").c_str(), message, sizeof message, &fd, 0),
              tf::Binary);
    // A file that will not be searched is closed by the call itself, so -1 tells the caller that
    // it owns nothing.
    EXPECT_EQ(fd, -1);
    // Five bytes: the mark, U+0441 and one more. The table above has a four-byte file with this
    // mark that counts as binary, so the fifth byte is needed for the mark to be honoured.
    EXPECT_EQ(OpenAndAscertainFormat(dir.Write("nl", "\xFF\xFE\x41\x04\0"s).c_str(), message, sizeof message, &fd, 0),
              tf::Unicode | tf::Bom | tf::NonLatin);
    EXPECT_EQ(fd, -1);
}

TEST(TextFormat, AFileThatCannotBeOpenedGivesZeroAndTheSystemText)
{
    TempDir dir;
    std::string missing = dir / "gone.txt";
    // Any value other than -1 will do; it shows that the failed open overwrites the caller's
    // variable.
    int fd = 7;
    char message[8191];
    EXPECT_EQ(OpenAndAscertainFormat(missing.c_str(), message, sizeof message, &fd, 0), 0);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(std::string(message), "Could not open \"" + missing + "\"  ***Problem: No such file or directory");

    // The recorder has to exist before the next call, which passes no buffer and so reports
    // through a message box. The box text breaks the line before "***Problem" where the buffer
    // text has two blanks. The null descriptor pointer must be accepted too.
    MessageRecorder boxes;
    EXPECT_EQ(OpenAndAscertainFormat(missing.c_str(), nullptr, 0, nullptr, 0), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Could not open \"" + missing + "\"\n ***Problem: No such file or directory");
}

TEST(TextFormat, ADescriptorThatCannotBeReadIsInvalid)
{
    // A pipe has no file position, so it cannot be examined from its start. Nothing is written and
    // the write end stays open, so an ordinary read here would wait for ever instead of failing.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    char message[8191];
    EXPECT_EQ(AscertainFormat(pipeFds[0], "pipe", message, sizeof message, 0), tf::Invalid);
    // Compares just the beginning, leaving the system's own error text open.
    EXPECT_EQ(std::string(message).rfind("*** Could not examine the file \"pipe\" to find its format  ***Problem: ", 0), 0u)
        << message;
    close(pipeFds[0]);
    close(pipeFds[1]);

    TempDir dir;
    // A directory can be opened for reading, but read then fails with "Is a directory". That gives
    // the "Could not read" text, where the pipe gives "Could not examine".
    int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(AscertainFormat(fd, "dir", message, sizeof message, 0), tf::Invalid);
    EXPECT_EQ(std::string(message), "*** Could not read the file \"dir\" to find its format  ***Problem: Is a directory");
    close(fd);
}

}  // namespace
