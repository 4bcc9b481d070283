/*
 * Builds a rich-text document in one string. The constructor opens the document with its font and
 * colour tables, Text and EndLine append to it, and Finish closes it and hands the string over.
 * The writer remembers the style in force, so style words are written only on a change. It also
 * remembers whether the last thing written was a control word, which needs a space before plain
 * text.
 */
#include "output/RtfWriter.h"

#include <cstdio>

#include "text/Utf8.h"

namespace {

void AppendHexByte(std::string& out, unsigned char byte)
{
    // Room for the backslash, the quote, two digits and the 0 byte.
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
    // The lone semicolon leaves entry 0 as the default colour, so the first colour passed in is
    // number 1.
    out += ";}}\r\n{\\colortbl ;";
    for (const TRtfColour& colour : colours)
        out += "\\red" + std::to_string(colour.red) + "\\green" + std::to_string(colour.green) + "\\blue" +
               std::to_string(colour.blue) + ";";
    out += "}\r\n\\pard\\plain\\f0\\fs" + std::to_string(halfPoints > 0 ? halfPoints : 20);
    needSpace = true;
}

bool TRtfWriter::IsUtf8(std::string_view bytes)
{
    return IsWellFormedUtf8(bytes);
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
    // Without the space, \cf2 followed by the text "5" would read as colour 25.
    needSpace = true;
    currentColour = colour;
    currentBold = bold;
    currentUnderline = underline;
}

void TRtfWriter::Text(std::string_view bytes, int colour, bool bold, bool underline)
{
    // Returns before the style is touched, so an empty piece leaves no control words behind.
    if (bytes.empty())
        return;
    SetStyle(colour, bold, underline);
    AppendEscaped(bytes);
}

void TRtfWriter::AppendEscaped(std::string_view bytes)
{
    // Decided for the whole text: one malformed sequence makes every byte from 0x80 up go out as a
    // hex escape, read in code page 1252.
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
        // Control bytes and 127 also take this way, even in UTF-8 text.
        if (c < 0x80 || !unicode) {
            AppendHexByte(out, c);
            ++p;
            continue;
        }
        int length = 1;
        char32_t code = DecodeUtf8At(p, static_cast<std::size_t>(end - p), length);
        p += length;
        if (code < 0x10000) {
            AppendUnicodeUnit(out, static_cast<char16_t>(code));
        } else {
            // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, giving 0xD83D and
            // 0xDE00.
            code -= 0x10000;
            AppendUnicodeUnit(out, static_cast<char16_t>(0xD800 + (code >> 10)));
            AppendUnicodeUnit(out, static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
    }
}

void TRtfWriter::EndLine()
{
    out += "\\par\r\n";
    // The line break after \par already ends the control word.
    needSpace = false;
}

std::string TRtfWriter::Finish()
{
    // Closes the group the constructor opened. The string is moved out, so this is the writer's
    // last call.
    out += "}\r\n";
    return std::move(out);
}
