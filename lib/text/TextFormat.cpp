#include "text/TextFormat.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "platform/SysIO.h"

namespace {

// Graphic ASCII, the white-space bytes 0x09-0x0D and 0x20, and the escape byte.
bool IsPrintable(unsigned char c)
{
    return (c >= 0x21 && c <= 0x7E) || (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1B;
}

// The code page 1252 byte for a 16-bit character, as a message shows it: the byte itself
// below 0x100, the code page's own byte for the few characters it places in 0x80-0x9F,
// else a question mark.
unsigned char CodePageByte(unsigned ch)
{
    if (ch < 0x100)
        return static_cast<unsigned char>(ch);
    static const struct {
        unsigned short ch;
        unsigned char byte;
    } extras[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    for (const auto& e : extras)
        if (e.ch == ch)
            return e.byte;
    return '?';
}

// True when the (at most 10) bytes after `zero` alternate non-zero, zero, ... starting with a
// non-zero byte: a 0 byte at the very start of a file then begins 16-bit text.
bool StartsSixteenBitText(const unsigned char* data, int zero, int length)
{
    int last = zero + 10 < length - 1 ? zero + 10 : length - 1;
    if (last <= zero)
        return false;
    for (int i = zero + 1; i <= last; ++i)
        if ((data[i] != 0) != ((i - zero) % 2 == 1))
            return false;
    return true;
}

class FormatExaminer {
public:
    FormatExaminer(const unsigned char* data, int length, const char* fileName, char* message, int messageSize,
                   int tolerance)
        : data(data), length(length), fileName(fileName), message(message), messageSize(messageSize),
          tolerance(tolerance)
    {
    }

    TextFormat Examine();

private:
    bool ExamineByteOrderMark();
    bool CountUnprintable(unsigned char c, int offset);  // true when the file is now binary
    bool CheckHighByte(int lowOffset);                   // true when a non-Latin character was found
    void NoteLineFeed(int offset);

    const unsigned char* data;
    int length;
    const char* fileName;
    char* message;
    int messageSize;
    int tolerance;

    TextFormat word = 0;
    int start = 0;
    bool unicode = false;
    bool lineFeedSeen = false;
    int unprintable = 0;
    int firstBadOffset = -1;
    unsigned char firstBad = 0;
};

// Looks at a byte order mark; returns false when the examination ends with it.
bool FormatExaminer::ExamineByteOrderMark()
{
    if (length < 5 || data[0] < 0xEF)
        return true;
    switch (data[0]) {
    case 0xEF:
        if (data[1] == 0xBB) {
            if (data[2] != 0xBF) {
                word = tf::Binary;
                return false;
            }
            word = tf::Utf8 | tf::Bom;
            start = 3;
        } else {
            // A lone 0xEF is the file's first unprintable character.
            unprintable = 1;
            firstBad = 0xEF;
            firstBadOffset = 0;
            start = 1;
        }
        return true;
    case 0xFE:
        if (data[1] != 0xFF) {
            word = tf::Binary;
            return false;
        }
        word = tf::Unicode | tf::BigEndian | tf::Bom;
        if (data[2] != 0) {
            word |= tf::Invalid;
            return false;
        }
        unicode = true;
        start = 3;
        return true;
    case 0xFF:
        if (data[1] != 0xFE) {
            word = tf::Binary;
            return false;
        }
        word = tf::Unicode | tf::Bom;
        if (data[2] == 0) {
            word |= tf::Invalid;
            return false;
        }
        unicode = true;
        start = 2;
        return true;
    default:
        return true;
    }
}

void FormatExaminer::NoteLineFeed(int offset)
{
    if (lineFeedSeen)
        return;
    lineFeedSeen = true;
    int step = unicode ? 2 : 1;
    int before = offset - step;
    bool afterReturn = false;
    if (before >= start || (!unicode && before >= 0)) {
        afterReturn = data[before] == '\r';
        if (unicode) {
            int high = (word & tf::BigEndian) ? before - 1 : before + 1;
            afterReturn = afterReturn && high >= 0 && data[high] == 0;
        }
    }
    if (!afterReturn)
        word |= tf::Unix;
}

bool FormatExaminer::CountUnprintable(unsigned char c, int offset)
{
    if (firstBadOffset < 0) {
        firstBad = c;
        firstBadOffset = offset;
    }
    if (++unprintable <= tolerance)
        return false;
    word = tf::Binary;
    if (message) {
        FormatBounded(message, messageSize,
                      "*** File \"%s\" is %s. Unprintable character '%c' (ascii code %d, hex 0x%X) found at file offset %d",
                      fileName, unicode ? "invalid Unicode" : "not text", firstBad == 0 ? '0' : firstBad, firstBad,
                      firstBad, firstBadOffset);
    }
    return true;
}

bool FormatExaminer::CheckHighByte(int low)
{
    int high = low + 1;
    if (high >= length || data[high] == 0)
        return false;
    word |= tf::NonLatin;
    unsigned ch;
    int offset;
    if (word & tf::BigEndian) {
        // The next character: its high-order byte comes first.
        offset = high;
        ch = (unsigned(data[high]) << 8) | (high + 1 < length ? data[high + 1] : 0);
    } else {
        offset = low;
        ch = data[low] | (unsigned(data[high]) << 8);
    }
    if (message) {
        FormatBounded(message, messageSize,
                      "*** File \"%s\" is non-Latin Unicode. Character '%c' (hex 0x%X) found at file offset %d (%s can only handle Latin characters)",
                      fileName, ch == 0 ? '0' : CodePageByte(ch), ch, offset, "Sifton");
    }
    return true;
}

TextFormat FormatExaminer::Examine()
{
    if (!ExamineByteOrderMark())
        return word;
    int i = start;
    while (i < length) {
        unsigned char c = data[i];
        if (c == '\n') {
            NoteLineFeed(i);
            if (i >= 128)
                break;
        } else if (!IsPrintable(c)) {
            if (!unicode) {
                if (c == 0 && i <= 1 && StartsSixteenBitText(data, i, length)) {
                    word |= tf::Unicode;
                    if (i == 0)
                        word |= tf::BigEndian;
                    unicode = true;
                    ++i;  // the next byte is a low-order byte
                    continue;
                }
                if (c == 0)
                    tolerance = 0;
                if (CountUnprintable(c, i))
                    return word;
            } else if (c == 0xFF && !(word & tf::BigEndian) && i + 1 < length && data[i + 1] == 0xFF) {
                i += 2;  // the character 0xFFFF is passed over
                continue;
            } else {
                if (c == 0)
                    tolerance = 0;
                if (CountUnprintable(c, i))
                    return word;
            }
        }
        if (unicode) {
            if (CheckHighByte(i))
                return word;
            i += 2;
        } else {
            ++i;
        }
    }
    if ((word & ~tf::Unix) == 0)
        word |= tf::Ascii;
    return word;
}

}  // namespace

TextFormat AscertainFormat(int fd, const char* fileName, char* message, int messageSize, int tolerance,
                           FormatProbe* probe)
{
    if (message && messageSize > 0)
        message[0] = '\0';
    FormatProbe local;
    FormatProbe& block = probe ? *probe : local;
    block.size = -1;
    // Reading at an offset leaves the file position as it was. One read: a file that gives
    // fewer bytes than asked for has no more.
    ssize_t got = RetryInterrupted([&] { return pread(fd, block.data, kFormatProbeSize, 0); });
    if (got < 0) {
        if (message)
            FormatSysError(message, messageSize, "*** Could not %s the file \"%s\" to find its format",
                           errno == ESPIPE ? "examine" : "read", fileName);
        return tf::Invalid;
    }
    block.size = static_cast<int>(got);
    if (got == 0)
        return tf::ZeroLength;
    block.data[got] = 0;
    FormatExaminer examiner(block.data, static_cast<int>(got), fileName, message, messageSize, tolerance);
    return examiner.Examine();
}

TextFormat OpenAndAscertainFormat(const char* fileName, char* message, int messageSize, int* fdOut, int tolerance,
                                  FormatProbe* probe)
{
    int fd = OpenForReading(fileName);
    if (fd < 0) {
        if (message)
            FormatSysError(message, messageSize, "Could not open \"%s\"", fileName);
        else
            ReportSysError("Could not open \"%s\"", fileName);
        if (fdOut)
            *fdOut = -1;
        return 0;
    }
    TextFormat format = AscertainFormat(fd, fileName, message, messageSize, tolerance, probe);
    if (fdOut && !(format & (tf::Invalid | tf::Binary | tf::NonLatin))) {
        *fdOut = fd;
    } else {
        close(fd);
        if (fdOut)
            *fdOut = -1;
    }
    return format;
}

char* DescribeFormat(TextFormat format, char* text)
{
    if (format == 0) {
        std::strcpy(text, "unknown file type");
        return text;
    }
    static const struct {
        TextFormat bit;
        const char* name;
    } names[] = {
        {tf::Invalid, "invalid"}, {tf::ZeroLength, "zero-length"}, {tf::Binary, "binary"},
        {tf::Ascii, "ascii"},     {tf::Unix, "Unix"},              {tf::Unicode, "Unicode"},
        {tf::Utf8, "UTF-8"},      {tf::BigEndian, "big-endian"},   {tf::Bom, "with Byte Order Mark"},
        {tf::NonLatin, "non-Latin"},
    };
    text[0] = '\0';
    auto add = [text](const char* name) {
        if (text[0])
            std::strcat(text, ", ");
        std::strcat(text, name);
    };
    bool littleEndian = (format & tf::Unicode) && !(format & tf::BigEndian) && !(format & tf::Unsearchable);
    for (const auto& n : names) {
        if (n.bit == tf::BigEndian && littleEndian)
            add("little-endian");
        else if (format & n.bit)
            add(n.name);
    }
    return text;
}
