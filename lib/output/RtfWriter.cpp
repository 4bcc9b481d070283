#include "output/RtfWriter.h"

#include <cstdio>

namespace {

// The code point of the UTF-8 sequence at `p` (valid, checked before), and its length.
char32_t DecodeUtf8(const unsigned char* p, std::size_t& length)
{
    if (p[0] < 0x80) {
        length = 1;
        return p[0];
    }
    if (p[0] < 0xE0) {
        length = 2;
        return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    }
    if (p[0] < 0xF0) {
        length = 3;
        return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    }
    length = 4;
    return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
}

void AppendHexByte(std::string& out, unsigned char byte)
{
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\'%02x", byte);
    out += hex;
}

// \uN takes a signed 16-bit number; the character after it is what a reader without Unicode shows.
void AppendUnicodeUnit(std::string& out, char16_t unit)
{
    out += "\\u";
    out += std::to_string(static_cast<std::int16_t>(unit));
    out += '?';
}

}  // namespace

TRtfWriter::TRtfWriter(std::string_view fontName, int halfPoints, const std::vector<TRtfColour>& colours)
{
    out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 ";
    AppendEscaped(fontName);
    out += ";}}\r\n{\\colortbl ;";
    for (const TRtfColour& colour : colours)
        out += "\\red" + std::to_string(colour.red) + "\\green" + std::to_string(colour.green) + "\\blue" +
               std::to_string(colour.blue) + ";";
    out += "}\r\n\\pard\\plain\\f0\\fs" + std::to_string(halfPoints > 0 ? halfPoints : 20);
    needSpace = true;
}

bool TRtfWriter::IsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        unsigned char c = *p;
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                                     : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        if (length == 0 || static_cast<std::size_t>(end - p) < length)
            return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        if (length == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0)))
            return false;  // overlong, or a surrogate
        if (length == 4 && ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90)))
            return false;  // overlong, or beyond U+10FFFF
        p += length;
    }
    return true;
}

void TRtfWriter::SetStyle(int colour, bool bold, bool underline)
{
    std::string words;
    if (colour != currentColour)
        words += "\\cf" + std::to_string(colour);
    if (bold != currentBold)
        words += bold ? "\\b" : "\\b0";
    if (underline != currentUnderline)
        words += underline ? "\\ul" : "\\ulnone";
    if (words.empty())
        return;
    out += words;
    needSpace = true;
    currentColour = colour;
    currentBold = bold;
    currentUnderline = underline;
}

void TRtfWriter::Text(std::string_view bytes, int colour, bool bold, bool underline)
{
    if (bytes.empty())
        return;
    SetStyle(colour, bold, underline);
    AppendEscaped(bytes);
}

void TRtfWriter::AppendEscaped(std::string_view bytes)
{
    const bool unicode = IsUtf8(bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        unsigned char c = *p;
        if (c == '\t') {
            out += "\\tab";
            needSpace = true;
            ++p;
            continue;
        }
        if (c >= 32 && c < 127) {
            if (needSpace)
                out += ' ';
            needSpace = false;
            if (c == '\\' || c == '{' || c == '}')
                out += '\\';
            out += static_cast<char>(c);
            ++p;
            continue;
        }
        needSpace = false;  // escapes end themselves
        if (c < 0x80 || !unicode) {
            AppendHexByte(out, c);
            ++p;
            continue;
        }
        std::size_t length = 1;
        char32_t code = DecodeUtf8(p, length);
        p += length;
        if (code < 0x10000) {
            AppendUnicodeUnit(out, static_cast<char16_t>(code));
        } else {
            code -= 0x10000;
            AppendUnicodeUnit(out, static_cast<char16_t>(0xD800 + (code >> 10)));
            AppendUnicodeUnit(out, static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
    }
}

void TRtfWriter::EndLine()
{
    out += "\\par\r\n";
    needSpace = false;
}

std::string TRtfWriter::Finish()
{
    out += "}\r\n";
    return std::move(out);
}
