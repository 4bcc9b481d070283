/*
 * Converts documents between the bytes of a file and the text of the editor. Decoding picks
 * sixteen-bit, UTF-8 or one character per byte, then reduces all line ends to '\n' and notes the
 * first character that would not survive. Encoding takes the text in pieces, in order, with one
 * closing call at the end; the byte order mark, a split surrogate pair and the first failure are
 * remembered between pieces. UTF-8 that is not well formed is decoded byte by byte, and that
 * choice must be passed back when encoding, or the bytes would change.
 */
#include "DocumentCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ByteCharMap.h"

namespace {

// The encoder writes both separators as ordinary line ends, so the decoder reports them as
// unholdable: a file containing them would not come back the same.
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;

bool IsSixteenBit(TextFormat format) { return (format & tf::Unicode) != 0; }

// Characters that the text widget turns into something else or cannot show as text.
bool Unholdable(char16_t ch)
{
    // Qt's text documents use 0xFDD0 and 0xFDD1 internally as frame boundaries.
    return ch == 0 || ch == kLineSeparator || ch == kParagraphSeparator || ch == 0xFDD0 || ch == 0xFDD1;
}

QString DecodeBytewise(std::string_view bytes)
{
    // Left uninitialized because the loop fills exactly one character per byte.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (unsigned char byte : bytes)
        *out++ = CharOfByte(byte);
    return text;
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        // Bounds for the second byte only; the narrowed cases reject what the lead byte alone
        // cannot. E0 80 is overlong (80 < A0), ED A0 would be a surrogate (A0 > 9F) and F4 90 lies
        // above U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        // ED must be tested before the E1 to EF range that contains it. Stray continuation bytes,
        // C0, C1 and F5 upwards match no case and fail.
        if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c == 0xE0) { extra = 2; low = 0xA0; }
        else if (c == 0xED) { extra = 2; high = 0x9F; }
        else if (c >= 0xE1 && c <= 0xEF) extra = 2;
        else if (c == 0xF0) { extra = 3; low = 0x90; }
        else if (c == 0xF4) { extra = 3; high = 0x8F; }
        else if (c >= 0xF1 && c <= 0xF3) extra = 3;
        else return false;
        // The sequence needs extra + 1 bytes. E2 82 at the very end has 2 left with extra 2, so it
        // is cut short and fails.
        if (end - p <= extra)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
    }
    return true;
}

QString DecodeSixteenBit(std::string_view bytes, bool bigEndian)
{
    // An odd last byte is left out here; DecodeDocument reports it.
    const qsizetype units = static_cast<qsizetype>(bytes.size() / 2);
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    // Index of the high byte within each pair. Little-endian 41 00 gives (00 << 8) | 41, the
    // letter A.
    const int hi = bigEndian ? 0 : 1;
    for (qsizetype i = 0; i < units; ++i, in += 2)
        out[i] = static_cast<char16_t>((in[hi] << 8) | in[1 - hi]);
    return text;
}

// Turns the line ends of `text` into '\n' in place and notes the first character the widget
// cannot hold. `anyCarriageReturn`: every CR ends a line (with an LF after it, both together);
// otherwise only LF does, the CRs right before it are dropped, and any other CR is unholdable.
void SplitLines(QString& text, bool anyCarriageReturn, DocumentText& doc)
{
    // Reading and writing share one buffer. That works because each step writes at most one
    // character for each one it reads, so out never passes in.
    char16_t* data = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    qsizetype out = 0;
    for (qsizetype in = 0; in < size; ++in) {
        char16_t ch = data[in];
        if (ch == u'\r') {
            qsizetype next = in + 1;
            // "a\r\r\nb" becomes two line ends here, one for the lone CR and one for the CR LF
            // pair, but a single one in the branch below.
            if (anyCarriageReturn) {
                if (next < size && data[next] == u'\n')
                    in = next;
                data[out++] = u'\n';
                continue;
            }
            while (next < size && data[next] == u'\r')
                ++next;
            if (next < size && data[next] == u'\n') {
                in = next;
                data[out++] = u'\n';
                continue;
            }
            // The position is an index into the finished text, hence out and not in. The CR itself
            // is kept.
            if (doc.unholdable < 0)
                doc.unholdable = out;
        } else if (Unholdable(ch) && doc.unholdable < 0) {
            doc.unholdable = out;
        }
        data[out++] = ch;
    }
    text.truncate(out);
    // The last line end is held as a flag instead of an empty last line: "a\n" becomes "a" with
    // the flag left alone, "a" clears it. DocumentEncoder::Finish puts the line end back.
    if (!text.isEmpty() && text.back() == u'\n')
        text.chop(1);
    else if (!text.isEmpty())
        doc.finalLineEnd = false;
}

std::string_view WithoutPrefix(std::string_view bytes, std::string_view prefix)
{
    // substr shortens itself to what is there, so input shorter than the prefix compares unequal
    // and is returned whole.
    if (bytes.substr(0, prefix.size()) == prefix)
        bytes.remove_prefix(prefix.size());
    return bytes;
}

bool IsLineBreak(char16_t ch) { return ch == u'\n' || ch == kParagraphSeparator || ch == kLineSeparator; }

bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// Whether the 8 characters at `p` are all ASCII and none of them is a line feed: then each is
// stored as its own byte in the 8-bit formats and in UTF-8.
bool PlainAscii8(const char16_t* p)
{
    // One 16-bit lane per character; any bit under FF80 means a value of 0x80 or more.
    constexpr std::uint64_t kHighBits = 0xFF80FF80FF80FF80u;
    constexpr std::uint64_t kOnes = 0x0001000100010001u;
    constexpr std::uint64_t kLineFeeds = 0x000A000A000A000Au;
    constexpr std::uint64_t kTops = 0x8000800080008000u;
    std::uint64_t a, b;
    // memcpy reads the characters without requiring 8-byte alignment.
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 4, sizeof b);
    if ((a | b) & kHighBits)
        return false;
    // A 16-bit lane of x is zero where the character is a line feed (the lanes are below 0x80).
    auto hasLineFeed = [](std::uint64_t x) {
        x ^= kLineFeeds;
        // Subtracting 1 from a zero lane borrows and sets its top bit, while 'A' gives 4B - 1 = 4A
        // and stays clear. A borrow can mark the lane above wrongly, but only when a real line
        // feed lies below it, so the yes or no is still right.
        return ((x - kOnes) & ~x & kTops) != 0;
    };
    return !hasLineFeed(a) && !hasLineFeed(b);
}

// Keeps only the low byte of each character, so PlainAscii8 must have accepted these 8 first.
char* PutAscii8(const char16_t* in, char* out)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(in[i]);
    return out + 8;
}

// Does not check for surrogates; callers join or reject them beforehand. U+20AC takes the third
// branch and gives E2 82 AC.
char* PutUtf8Char(char32_t c, char* out)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// D83D and DE00 give 10000 + (3D << 10) + 200 = 1F600, all in hex.
char32_t Combined(char16_t high, char16_t low) { return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (low - 0xDC00); }

// Measures without failing: a surrogate without its partner counts as 3 bytes. A pair counts as 4
// and sets used to 2, so that the caller steps over both halves.
int Utf8Length(const char16_t* text, qsizetype i, qsizetype size, int* used)
{
    char16_t c = text[i];
    *used = 1;
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        *used = 2;
        return 4;
    }
    return 3;
}

}  // namespace

DocumentText DecodeDocument(std::string_view bytes, TextFormat format)
{
    DocumentText doc;
    bool anyCarriageReturn = false;
    if (IsSixteenBit(format)) {
        const bool bigEndian = (format & tf::BigEndian) != 0;
        // Without the Bom flag a leading mark stays in the text as a character and is written back
        // as one.
        if (format & tf::Bom)
            bytes = WithoutPrefix(bytes, bigEndian ? "\xFE\xFF" : "\xFF\xFE");
        doc.text = DecodeSixteenBit(bytes, bigEndian);
    } else if (format & tf::Utf8) {
        bytes = WithoutPrefix(bytes, "\xEF\xBB\xBF");
        // A single malformed byte switches the whole document to one character per byte, so
        // nothing is replaced or lost. The mark is already off by then.
        doc.bytewise = !IsValidUtf8(bytes);
        doc.text = doc.bytewise ? DecodeBytewise(bytes)
                                : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } else {
        doc.text = DecodeBytewise(bytes);
        // Only the 8-bit formats take a lone CR as a line end; malformed UTF-8 does not, although
        // it is also decoded byte by byte.
        anyCarriageReturn = true;
    }
    SplitLines(doc.text, anyCarriageReturn, doc);
    // Five bytes make two characters and one byte over. The position reported is just past the
    // text, and only if no earlier character was noted.
    if (IsSixteenBit(format) && bytes.size() % 2 != 0 && doc.unholdable < 0)
        doc.unholdable = doc.text.size();
    return doc;
}

DocumentEncoder::DocumentEncoder(TextFormat format, bool bytewise, bool finalLineEnd)
    : kind(IsSixteenBit(format) ? Kind::SixteenBit : DecodesUtf8(format, bytewise) ? Kind::Utf8 : Kind::EightBit),
      unix((format & tf::Unix) != 0),
      bigEndian((format & tf::BigEndian) != 0),
      finalLineEnd(finalLineEnd)
{
    // The mark follows the format and not the kind, so a UTF-8 document that was decoded byte by
    // byte still gets its mark back.
    if (kind != Kind::SixteenBit)
        byteOrderMark = (format & tf::Utf8) && (format & tf::Bom) ? "\xEF\xBB\xBF" : "";
    else if (format & tf::Bom)
        byteOrderMark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
}

bool DocumentEncoder::Fail(qsizetype at, char16_t ch)
{
    badPosition = at;
    badCharacter = ch;
    return false;
}

// Writes at most 4 bytes, CR and LF as 16-bit units; the buffer in Finish relies on that.
char* DocumentEncoder::PutLineEnd(char* out) const
{
    if (kind != Kind::SixteenBit) {
        if (!unix)
            *out++ = '\r';
        *out++ = '\n';
        return out;
    }
    if (!unix)
        out = PutUnit(u'\r', out);
    return PutUnit(u'\n', out);
}

char* DocumentEncoder::PutUnit(char16_t unit, char* out) const
{
    out[bigEndian ? 0 : 1] = static_cast<char>(unit >> 8);
    out[bigEndian ? 1 : 0] = static_cast<char>(unit & 0xFF);
    return out + 2;
}

bool DocumentEncoder::Put(QStringView piece, std::string& out)
{
    // A failure is final: later pieces are refused and the first bad position stays.
    if (badPosition >= 0)
        return false;
    const auto* const first = reinterpret_cast<const char16_t*>(piece.data());
    const auto* const end = first + piece.size();
    const std::size_t old = out.size();
    // At most 4 bytes for each character (a line end of two 16-bit units), and the byte order
    // mark or a pair whose high half ended the last piece.
    out.resize(old + 4 * static_cast<std::size_t>(piece.size()) + 8);
    // Taken after the resize, which may move the buffer.
    char* to = out.data() + old;
    if (!started) {
        to = std::copy(byteOrderMark, byteOrderMark + std::strlen(byteOrderMark), to);
        started = true;
    }
    const char16_t* in = first;
    const char16_t* stopped = end;
    bool loneHigh = false;  // the high surrogate that ended the last piece stands alone
    // An empty piece leaves the waiting half in place. Otherwise D83D at the end of one piece and
    // DE00 at the start of the next are written as one 4-byte character.
    if (pendingHigh && in < end) {
        if (IsLowSurrogate(*in)) {
            to = PutUtf8Char(Combined(pendingHigh, *in), to);
            pendingHigh = 0;
            ++in;
        } else {
            loneHigh = true;
        }
    }
    if (!loneHigh) {
        switch (kind) {
        case Kind::SixteenBit: to = PutSixteenBit(in, end, to); break;
        case Kind::Utf8: to = PutUtf8(in, end, to, &stopped); break;
        case Kind::EightBit: to = PutEightBit(in, end, to, &stopped); break;
        }
    }
    // Trims the spare room also on failure, so out then ends with the last character that could be
    // written.
    out.resize(static_cast<std::size_t>(to - out.data()));
    // The waiting half was the last character of the pieces before this one, hence taken - 1.
    if (loneHigh)
        return Fail(taken - 1, pendingHigh);
    // Counted from first and not from in, so a low half used up by the waiting pair is included.
    if (stopped != end)
        return Fail(taken + (stopped - first), *stopped);
    anyText = anyText || !piece.isEmpty();
    taken += piece.size();
    return true;
}

bool DocumentEncoder::Finish(std::string& out)
{
    // The empty piece writes the mark if no piece came before, and returns an earlier failure.
    if (!Put(QStringView(), out))
        return false;
    // No further piece can bring the low half now.
    if (pendingHigh)
        return Fail(taken - 1, pendingHigh);
    // An empty text gets no line end, so an empty document is written as the mark alone or as
    // nothing.
    if (finalLineEnd && anyText) {
        char end[4];
        out.append(end, static_cast<std::size_t>(PutLineEnd(end) - end));
    }
    return true;
}

char* DocumentEncoder::PutSixteenBit(const char16_t* in, const char16_t* end, char* out) const
{
    // Surrogates go out unit by unit without pairing, so unpaired ones are kept and this never
    // fails.
    for (; in < end; ++in)
        out = IsLineBreak(*in) ? PutLineEnd(out) : PutUnit(*in, out);
    return out;
}

char* DocumentEncoder::PutUtf8(const char16_t* in, const char16_t* end, char* out, const char16_t** stopped)
{
    while (in < end) {
        // PlainAscii8 reads 8 characters regardless, so that many must be left. Blocks with a line
        // feed take the slow path, where it may become two bytes.
        if (end - in >= 8 && PlainAscii8(in)) {
            out = PutAscii8(in, out);
            in += 8;
            continue;
        }
        const char16_t ch = *in;
        if (IsLineBreak(ch)) {
            out = PutLineEnd(out);
        } else if (IsHighSurrogate(ch)) {
            if (in + 1 == end) {
                // stopped is left alone, so Put counts the piece as written; Finish fails if
                // nothing follows.
                pendingHigh = ch;  // its low half may begin the next piece
                return out;
            }
            if (!IsLowSurrogate(in[1])) {
                *stopped = in;
                return out;
            }
            out = PutUtf8Char(Combined(ch, in[1]), out);
            // Steps over the high half; the shared step below takes the low one.
            ++in;
        } else if (IsLowSurrogate(ch)) {
            *stopped = in;
            return out;
        } else {
            out = PutUtf8Char(ch, out);
        }
        ++in;
    }
    return out;
}

char* DocumentEncoder::PutEightBit(const char16_t* in, const char16_t* end, char* out, const char16_t** stopped) const
{
    while (in < end) {
        if (end - in >= 8 && PlainAscii8(in)) {
            out = PutAscii8(in, out);
            in += 8;
            continue;
        }
        const char16_t ch = *in;
        // The line feed is kept out of this branch so that it reaches PutLineEnd.
        if (ch < 0x80 && ch != u'\n') {
            *out++ = static_cast<char>(ch);
        } else if (IsLineBreak(ch)) {
            out = PutLineEnd(out);
        } else {
            // For example U+20AC becomes the single byte 0x80; a character with no byte stops the
            // piece here.
            const int byte = ByteOfChar(ch);
            if (byte < 0) {
                *stopped = in;
                return out;
            }
            *out++ = static_cast<char>(byte);
        }
        ++in;
    }
    return out;
}

// Returns -1 on success, otherwise the index of the first character that the format cannot store.
// In that case out is cut back to its old length, so a caller never sees half a document.
qsizetype EncodeDocument(QStringView text, TextFormat format, bool bytewise, bool finalLineEnd, std::string& out)
{
    const std::size_t start = out.size();
    DocumentEncoder encoder(format, bytewise, finalLineEnd);
    if (encoder.Put(text, out) && encoder.Finish(out))
        return -1;
    out.resize(start);
    return encoder.BadPosition();
}

qsizetype CharsForBytes(QStringView line, qsizetype bytes, TextFormat format, bool bytewise)
{
    // Outside UTF-8 the count is taken as characters and limited to the line's length.
    if (!DecodesUtf8(format, bytewise))
        return std::min(bytes, line.size());
    const auto* data = reinterpret_cast<const char16_t*>(line.data());
    const qsizetype size = line.size();
    qsizetype i = 0;
    // A character that the count only partly covers is included whole: for "aéb" and 2 bytes, a
    // leaves 1, é brings it to -1, and the result is 2. A count of zero or less gives 0.
    while (i < size && bytes > 0) {
        int used = 1;
        bytes -= Utf8Length(data, i, size, &used);
        i += used;
    }
    return i;
}
