#include "DocumentCodec.h"

#include <algorithm>

#include "ByteCharMap.h"

namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;

bool IsSixteenBit(TextFormat format) { return (format & tf::Unicode) != 0; }

// Characters that the text widget turns into something else or cannot show as text.
bool Unholdable(char16_t ch)
{
    return ch == 0 || ch == kLineSeparator || ch == kParagraphSeparator || ch == 0xFDD0 || ch == 0xFDD1;
}

QString DecodeBytewise(std::string_view bytes)
{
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
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c == 0xE0) { extra = 2; low = 0xA0; }
        else if (c == 0xED) { extra = 2; high = 0x9F; }
        else if (c >= 0xE1 && c <= 0xEF) extra = 2;
        else if (c == 0xF0) { extra = 3; low = 0x90; }
        else if (c == 0xF4) { extra = 3; high = 0x8F; }
        else if (c >= 0xF1 && c <= 0xF3) extra = 3;
        else return false;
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
    const qsizetype units = static_cast<qsizetype>(bytes.size() / 2);
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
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
    char16_t* data = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    qsizetype out = 0;
    for (qsizetype in = 0; in < size; ++in) {
        char16_t ch = data[in];
        if (ch == u'\r') {
            qsizetype next = in + 1;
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
            if (doc.unholdable < 0)
                doc.unholdable = out;
        } else if (Unholdable(ch) && doc.unholdable < 0) {
            doc.unholdable = out;
        }
        data[out++] = ch;
    }
    text.truncate(out);
    if (!text.isEmpty() && text.back() == u'\n')
        text.chop(1);
    else if (!text.isEmpty())
        doc.finalLineEnd = false;
}

std::string_view WithoutPrefix(std::string_view bytes, std::string_view prefix)
{
    if (bytes.substr(0, prefix.size()) == prefix)
        bytes.remove_prefix(prefix.size());
    return bytes;
}

const char* ByteOrderMark(TextFormat format)
{
    if (format & tf::Utf8)
        return "\xEF\xBB\xBF";
    if (IsSixteenBit(format) && (format & tf::Bom))
        return (format & tf::BigEndian) ? "\xFE\xFF" : "\xFF\xFE";
    return "";
}

bool IsLineBreak(char16_t ch) { return ch == u'\n' || ch == kParagraphSeparator || ch == kLineSeparator; }

void PutUnit(std::string& out, char16_t unit, bool bigEndian)
{
    if (bigEndian) {
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xFF));
    } else {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
}

// Appends the UTF-8 form of the character at text[i] (and of its low surrogate); returns how
// many characters it took, or 0 for a lone surrogate.
int PutUtf8(std::string& out, const char16_t* text, qsizetype i, qsizetype size)
{
    char32_t c = text[i];
    int used = 1;
    if (c >= 0xD800 && c <= 0xDFFF) {
        if (c > 0xDBFF || i + 1 >= size || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
            return 0;
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        used = 2;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return used;
}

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
        if (format & tf::Bom)
            bytes = WithoutPrefix(bytes, bigEndian ? "\xFE\xFF" : "\xFF\xFE");
        doc.text = DecodeSixteenBit(bytes, bigEndian);
    } else if (format & tf::Utf8) {
        bytes = WithoutPrefix(bytes, "\xEF\xBB\xBF");
        doc.bytewise = !IsValidUtf8(bytes);
        doc.text = doc.bytewise ? DecodeBytewise(bytes)
                                : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } else {
        doc.text = DecodeBytewise(bytes);
        anyCarriageReturn = true;
    }
    SplitLines(doc.text, anyCarriageReturn, doc);
    if (IsSixteenBit(format) && bytes.size() % 2 != 0 && doc.unholdable < 0)
        doc.unholdable = doc.text.size();
    return doc;
}

qsizetype EncodeDocument(QStringView text, TextFormat format, bool bytewise, bool finalLineEnd, std::string& out)
{
    const std::size_t start = out.size();
    const bool unix = (format & tf::Unix) != 0;
    const auto* data = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype size = text.size();
    out.append(ByteOrderMark(format));
    out.reserve(out.size() + static_cast<std::size_t>(size) * (IsSixteenBit(format) ? 2 : 1) + 64);
    auto fail = [&](qsizetype at) {
        out.resize(start);
        return at;
    };
    if (IsSixteenBit(format)) {
        const bool bigEndian = (format & tf::BigEndian) != 0;
        for (qsizetype i = 0; i < size; ++i) {
            if (IsLineBreak(data[i])) {
                if (!unix)
                    PutUnit(out, u'\r', bigEndian);
                PutUnit(out, u'\n', bigEndian);
            } else {
                PutUnit(out, data[i], bigEndian);
            }
        }
        if (finalLineEnd && size > 0) {
            if (!unix)
                PutUnit(out, u'\r', bigEndian);
            PutUnit(out, u'\n', bigEndian);
        }
        return -1;
    }
    const char* lineEnd = unix ? "\n" : "\r\n";
    if (DecodesUtf8(format, bytewise)) {
        for (qsizetype i = 0; i < size;) {
            if (IsLineBreak(data[i])) {
                out.append(lineEnd);
                ++i;
                continue;
            }
            int used = PutUtf8(out, data, i, size);
            if (used == 0)
                return fail(i);
            i += used;
        }
    } else {
        for (qsizetype i = 0; i < size; ++i) {
            char16_t ch = data[i];
            if (ch < 0x80 && ch != u'\n') {
                out.push_back(static_cast<char>(ch));
            } else if (IsLineBreak(ch)) {
                out.append(lineEnd);
            } else {
                int byte = ByteOfChar(ch);
                if (byte < 0)
                    return fail(i);
                out.push_back(static_cast<char>(byte));
            }
        }
    }
    if (finalLineEnd && size > 0)
        out.append(lineEnd);
    return -1;
}

qsizetype CharsForBytes(QStringView line, qsizetype bytes, TextFormat format, bool bytewise)
{
    if (!DecodesUtf8(format, bytewise))
        return std::min(bytes, line.size());
    const auto* data = reinterpret_cast<const char16_t*>(line.data());
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size && bytes > 0) {
        int used = 1;
        bytes -= Utf8Length(data, i, size, &used);
        i += used;
    }
    return i;
}
