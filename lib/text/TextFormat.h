#pragma once
// The text format word of a file, and how it is ascertained from the file's first bytes.

#include <vector>
#include <cstdint>

using TextFormat = std::uint16_t;

namespace tf {
inline constexpr TextFormat Invalid = 0x1;       // could not be examined, or impossible first character
inline constexpr TextFormat ZeroLength = 0x2;    // empty file
inline constexpr TextFormat Binary = 0x4;        // not text
inline constexpr TextFormat Ascii = 0x8;         // 8-bit text: ASCII, or Windows-1252 where not UTF-8
inline constexpr TextFormat Unix = 0x10;         // the first line feed has no carriage return before it
inline constexpr TextFormat Unicode = 0x20;      // 16-bit characters
inline constexpr TextFormat Utf8 = 0x40;         // UTF-8 (with Bom: with byte order mark)
inline constexpr TextFormat BigEndian = 0x80;    // 16-bit characters, high-order byte first
inline constexpr TextFormat Bom = 0x100;         // the file begins with a byte order mark
inline constexpr TextFormat NonLatin = 0x200;    // 16-bit characters above 0x00FF occur
inline constexpr TextFormat Unsearchable = Invalid | ZeroLength | Binary | NonLatin;
}  // namespace tf

// How many bytes of a file's start are examined.
inline constexpr int kFormatProbeSize = 8192;
// How many bytes of a file's start the format check reads, for the line reader to start from.
inline constexpr int kFormatReadSize = 128 * 1024;

// Room that DescribeFormat needs for the longest description.
inline constexpr int kFormatTextSize = 160;

// The first bytes of a file as the format check read them (up to kFormatReadSize, of which it
// examines the first kFormatProbeSize), so that the line reader can start from them instead of
// reading them again. The line reader may take the block over, giving its own in exchange.
struct FormatProbe {
    std::vector<char> bytes;  // the bytes read, and room behind them
    int size = -1;            // bytes read, or -1
    bool wholeFile = false;   // fewer bytes were read than asked for: they are the whole file
    // 8-bit text whose bytes examined are not all UTF-8: Windows-1252 (TextEncoding.h).
    bool notUtf8 = false;
};

// Ascertains the format of the open file `fd`; the file position is the same afterwards.
// `message` (of `messageSize` bytes), when given, receives an explanation or is made empty.
// `tolerance` is the number of unprintable characters accepted before a file counts as binary.
// `probe`, when given, receives the bytes examined.
TextFormat AscertainFormat(int fd, const char* fileName, char* message, int messageSize, int tolerance,
                           FormatProbe* probe = nullptr);

// Opens `fileName` and ascertains its format; 0 when the file cannot be opened. With `fdOut`,
// a file that is neither invalid, binary nor non-Latin stays open at its start and its
// descriptor goes to *fdOut; otherwise the file is closed and *fdOut is -1. With `openName`
// the file is opened as that name in the directory `directoryFd`; messages still name `fileName`.
TextFormat OpenAndAscertainFormat(const char* fileName, char* message, int messageSize, int* fdOut,
                                  int tolerance, FormatProbe* probe = nullptr, int directoryFd = -1,
                                  const char* openName = nullptr);

// Writes the format's description ("ascii, Unix", ...) into `text` (kFormatTextSize bytes).
char* DescribeFormat(TextFormat format, char* text);
