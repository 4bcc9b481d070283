#include "text/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "platform/SysIO.h"
#include "simd/ByteClassScan.h"
#include "text/TextEncoding.h"
#include "text/Utf8.h"

namespace {

// Graphic ASCII, the white-space bytes 0x09-0x0D and 0x20, and the escape byte.
bool IsPrintable(unsigned char c)
{
    return (c >= 0x21 && c <= 0x7E) || (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1B;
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
    FormatExaminer(const unsigned char* data, int length, bool partial, const char* fileName, char* message,
                   int messageSize, int tolerance)
        : data(data), length(length), partial(partial), fileName(fileName), message(message),
          messageSize(messageSize), tolerance(tolerance)
    {
    }

    TextFormat Examine();
    // After Examine: the 8-bit text holds bytes that are not UTF-8.
    bool notUtf8 = false;

private:
    bool ExamineByteOrderMark();
    bool CountUnprintable(unsigned char c, int offset);  // true when the file is now binary
    bool CheckHighByte(int lowOffset);                   // true when a non-Latin character was found
    void NoteLineFeed(int offset);
    int CharacterLength(int offset) const;
    char32_t WholeCharacter(unsigned unit, int offset) const;
    void ClassifyEightBit();

    const unsigned char* data;
    int length;
    bool partial;  // the data is the start of a longer file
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
        } else if (CharacterLength(0) > 0) {
            start = 0;  // a UTF-8 character between U+F000 and U+FFFF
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
                      "*** File \"%s\" is %s. Unprintable character '%s' (ascii code %d, hex 0x%X) found at file offset %d",
                      fileName, unicode ? "invalid Unicode" : "not text",
                      ShownCharacter(unicode ? firstBad : Cp1252ToUnicode(firstBad)).c_str(), firstBad, firstBad,
                      firstBadOffset);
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
                      "*** File \"%s\" is non-Latin Unicode. Character '%s' (hex 0x%X) found at file offset %d (%s can only handle Latin characters)",
                      fileName, ShownCharacter(WholeCharacter(ch, offset)).c_str(), ch, offset, "Sifton");
    }
    return true;
}

// The character that the 16-bit unit `unit` at `offset` begins: a high surrogate and the low
// one after it make one character beyond U+FFFF; a surrogate alone stands for U+FFFD.
char32_t FormatExaminer::WholeCharacter(unsigned unit, int offset) const
{
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit < 0xDC00 && offset + 3 < length) {
        const unsigned char* next = data + offset + 2;
        unsigned low = (word & tf::BigEndian) ? (unsigned(next[0]) << 8 | next[1]) : (next[0] | unsigned(next[1]) << 8);
        if (low >= 0xDC00 && low <= 0xDFFF)
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    return 0xFFFD;
}

// The length of the UTF-8 character at `offset`, or 0 when none is there. A character cut
// short by the end of data that is only the file's start counts with the bytes there are.
int FormatExaminer::CharacterLength(int offset) const
{
    auto rest = static_cast<std::size_t>(length - offset);
    int n = Utf8SequenceLength(data + offset, rest);
    if (n == 0 && partial && rest < 4 && CheckUtf8(data + offset, rest, true).wellFormed)
        n = static_cast<int>(rest);
    return n;
}

// 8-bit text whose bytes are all UTF-8, some beyond ASCII, is UTF-8 text; the whole of the data
// read decides, not only the part examined for unprintable characters.
void FormatExaminer::ClassifyEightBit()
{
    const int from = (word & tf::Bom) ? 3 : 0;
    Utf8Check check = CheckUtf8(data + from, static_cast<std::size_t>(length - from), partial);
    notUtf8 = !check.wellFormed;
    if ((word & ~tf::Unix) == 0)
        word |= check.wellFormed && check.multibyte ? tf::Utf8 : tf::Ascii;
}

TextFormat FormatExaminer::Examine()
{
    if (!ExamineByteOrderMark())
        return word;
    int i = start;
    while (i < length) {
        // Graphic ASCII, spaces and tabs need no look each.
        if (!unicode) {
            i += static_cast<int>(FindNotPlainAscii(data + i, static_cast<std::size_t>(length - i)));
            if (i >= length)
                break;
        }
        unsigned char c = data[i];
        if (c == '\n') {
            NoteLineFeed(i);
            if (i >= 128)
                break;
        } else if (c >= 0x80 && !unicode && CharacterLength(i) > 0) {
            i += CharacterLength(i);  // a UTF-8 character is printable
            continue;
        } else if (unicode && c >= 0xA0) {
            // A Latin-1 letter or sign: printable.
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
    if (!unicode)
        ClassifyEightBit();
    return word;
}

}  // namespace

TextFormat AscertainFormat(int fd, const char* fileName, char* message, int messageSize, int tolerance,
                           FormatProbe* probe)
{
    if (message && messageSize > 0)
        message[0] = '\0';
    FormatProbe unkept;
    FormatProbe& block = probe ? *probe : unkept;
    unsigned char local[kFormatProbeSize + 1];
    block.size = -1;
    block.wholeFile = false;
    block.notUtf8 = false;
    // Without a probe to keep them, only the bytes examined are read.
    const std::size_t wanted = probe ? kFormatReadSize : kFormatProbeSize;
    if (probe && probe->bytes.size() < wanted + 1)
        probe->bytes.resize(wanted + 1);
    auto* data = probe ? reinterpret_cast<unsigned char*>(probe->bytes.data()) : local;
    // Reading at an offset leaves the file position as it was. One read: a file that gives
    // fewer bytes than asked for has no more.
    ssize_t got = RetryInterrupted([&] { return pread(fd, data, wanted, 0); });
    if (got < 0) {
        if (message)
            FormatSysError(message, messageSize, "*** Could not %s the file \"%s\" to find its format",
                           errno == ESPIPE ? "examine" : "read", fileName);
        return tf::Invalid;
    }
    block.size = static_cast<int>(got);
    block.wholeFile = static_cast<std::size_t>(got) < wanted;
    if (got == 0)
        return tf::ZeroLength;
    const int examined = std::min<int>(static_cast<int>(got), kFormatProbeSize);
    const unsigned char kept = data[examined];
    data[examined] = 0;
    FormatExaminer examiner(data, examined, examined < got || !block.wholeFile, fileName, message, messageSize,
                            tolerance);
    TextFormat word = examiner.Examine();
    data[examined] = kept;
    block.notUtf8 = examiner.notUtf8;
    return word;
}

TextFormat OpenAndAscertainFormat(const char* fileName, char* message, int messageSize, int* fdOut, int tolerance,
                                  FormatProbe* probe, int directoryFd, const char* openName)
{
    int fd = openName ? OpenForReadingAt(directoryFd, openName) : OpenForReading(fileName);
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
