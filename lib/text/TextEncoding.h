#pragma once
// The character encoding a file's lines are matched in, and the conversion of the search and
// replacement texts (UTF-8, as the user typed them) into it and of lines back into UTF-8.

#include <string>
#include <string_view>

#include "text/TextFormat.h"

enum class TextEncoding {
    Utf8,          // UTF-8, with or without byte order mark
    CodePage1252,  // 8-bit text that is not UTF-8: Windows-1252
    Latin1,        // 16-bit text, read one byte per character (characters up to U+00FF)
};

// The encoding of a file in `format`; `eightBitBytes` tells that the examined start of an 8-bit
// file holds bytes that are not UTF-8 (FormatProbe::notUtf8).
TextEncoding EncodingOf(TextFormat format, bool eightBitBytes);

// The character a Windows-1252 byte stands for (the five unassigned bytes stand for themselves).
char32_t Cp1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a character, or -1 when the code page has none.
int UnicodeToCp1252(char32_t c);

// Converts `text` into `encoding`. A character the encoding cannot hold becomes `missing` and
// the result is false. Text that is not well-formed UTF-8 is taken as bytes that are in the
// encoding already (a search text given in an 8-bit locale).
bool EncodeText(std::string_view text, TextEncoding encoding, std::string& out, char missing = '\0');

// Appends `bytes` of a line in `encoding` as UTF-8; for UTF-8 the bytes as they are.
void AppendAsUtf8(std::string_view bytes, TextEncoding encoding, std::string& out);

// A line of a listed entry as UTF-8, as every view of the output shows it: bytes that are
// well-formed UTF-8 as they are, any other as Windows-1252 (8-bit files; a 16-bit line, read
// one byte per character, differs from Latin-1 only in the control characters 0x80-0x9F).
void AppendShownLine(std::string_view bytes, std::string& out);

// A character as a message shows it: its UTF-8 form, or "0" for the 0 character.
std::string ShownCharacter(char32_t c);
