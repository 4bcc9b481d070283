#pragma once
// A document's bytes on disk and the characters the editor shows, in each text format.
// 8-bit files map every byte to one character (ByteCharMap); UTF-8 files are decoded, unless
// they are not valid UTF-8, when they are shown byte for byte like 8-bit files; 16-bit files
// are taken character for character in their byte order. Lines are whole, of any length.
//
// Line ends: 8-bit formats end lines at CR LF, LF or a lone CR; the other formats at LF, with
// the carriage returns right before it dropped. Saving ends every line with CR LF, or with LF
// in a format with the Unix flag.

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

#include "TextFormat.h"

struct DocumentText {
    QString text;               // the lines, joined by '\n'
    bool finalLineEnd = true;   // a line end follows the last line
    bool bytewise = false;      // UTF-8 that is not valid UTF-8, shown byte for byte
    // Position in `text` of the first thing the text widget could not keep as it is (a NUL
    // character, a carriage return inside a line, a paragraph or line separator, an odd last
    // byte of a 16-bit file), or -1 when the text widget holds the document exactly.
    qsizetype unholdable = -1;
};

DocumentText DecodeDocument(std::string_view bytes, TextFormat format);

// Appends the document's bytes in `format` to `out`: the byte order mark the format has, then
// the lines of `text` ('\n', U+2029 and U+2028 end a line). Returns -1, or the position of the
// first character that the format cannot store (then `out` is left as it was).
qsizetype EncodeDocument(QStringView text, TextFormat format, bool bytewise, bool finalLineEnd, std::string& out);

// How many characters from the start of `line` its first `bytes` bytes in the file stand for.
qsizetype CharsForBytes(QStringView line, qsizetype bytes, TextFormat format, bool bytewise);

// Whether the document's bytes are decoded as UTF-8 (the format has the UTF-8 flag and the
// text was valid).
inline bool DecodesUtf8(TextFormat format, bool bytewise) { return (format & tf::Utf8) && !bytewise; }
