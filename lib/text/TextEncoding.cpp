/*
 * Converts text between UTF-8 and the single-byte encodings, one character at a time. EncodingOf
 * picks the encoding from a file's format, EncodeText brings UTF-8 text into it, and AppendAsUtf8
 * turns bytes back. A table covers 0x80-0x9F, where Windows-1252 differs from Latin-1.
 */
#include "text/TextEncoding.h"

#include "text/Utf8.h"

namespace {

// Windows-1252 in 0x80-0x9F; the five unassigned bytes stand for themselves.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

TextEncoding EncodingOf(TextFormat format, bool eightBitBytes)
{
    if (format & tf::Unicode)
        return TextEncoding::Latin1;
    if (format & tf::Utf8)
        return TextEncoding::Utf8;
    return eightBitBytes ? TextEncoding::CodePage1252 : TextEncoding::Utf8;
}

char32_t Cp1252ToUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

int UnicodeToCp1252(char32_t c)
{
    // These ranges map to themselves. The gap between them needs the table, where U+0081 is found
    // but U+0080 gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c)
            return 0x80 + i;
    return -1;
}

bool EncodeText(std::string_view text, TextEncoding encoding, std::string& out, char missing)
{
    out.clear();
    // Checked before decoding, so the loop below meets only complete sequences.
    if (encoding == TextEncoding::Utf8 || !IsWellFormedUtf8(text)) {
        out.assign(text);
        return true;
    }
    bool complete = true;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        int length = 0;
        char32_t c = DecodeUtf8At(p + i, size - i, length);
        i += static_cast<std::size_t>(length);
        // The euro sign, U+20AC, becomes 0x80 in Windows-1252 but `missing` in Latin1, which ends
        // at 0xFF.
        int byte = encoding == TextEncoding::CodePage1252 ? UnicodeToCp1252(c) : (c <= 0xFF ? static_cast<int>(c) : -1);
        if (byte < 0) {
            out += missing;
            complete = false;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return complete;
}

void AppendAsUtf8(std::string_view bytes, TextEncoding encoding, std::string& out)
{
    if (encoding == TextEncoding::Utf8) {
        out.append(bytes);
        return;
    }
    for (char byte : bytes) {
        auto b = static_cast<unsigned char>(byte);
        AppendUtf8(out, encoding == TextEncoding::CodePage1252 ? Cp1252ToUnicode(b) : b);
    }
}

void AppendShownLine(std::string_view bytes, std::string& out)
{
    // Decided for the line as a whole: C3 A9 alone is one character, but C3 A9 FF is shown as
    // three Windows-1252 characters.
    AppendAsUtf8(bytes, IsWellFormedUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::CodePage1252, out);
}

std::string ShownCharacter(char32_t c)
{
    std::string out;
    if (c == 0)
        out = "0";
    else
        AppendUtf8(out, c);
    return out;
}
