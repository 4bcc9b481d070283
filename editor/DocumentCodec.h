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

#include "text/TextFormat.h"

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

// Turns a document's characters into its bytes in `format`, piece by piece, so that a large
// document never needs a second copy of its text or of its bytes: the byte order mark the format
// has, then the lines of the pieces taken together ('\n', U+2029 and U+2028 end a line; a
// surrogate pair may be split between two pieces), then the final line end when there is one.
class DocumentEncoder {
public:
    DocumentEncoder(TextFormat format, bool bytewise, bool finalLineEnd);

    // Appends the bytes of the next piece to `out` (the byte order mark before the first).
    // Returns false at the first character the format cannot store: `out` then ends with the
    // bytes of the characters before it, and BadPosition and BadCharacter tell which it is.
    bool Put(QStringView piece, std::string& out);
    // Appends what follows the last piece. Returns false as Put does (a high surrogate at the end).
    bool Finish(std::string& out);

    // The position of the character that could not be stored in the text of all pieces, or -1.
    qsizetype BadPosition() const { return badPosition; }
    char16_t BadCharacter() const { return badCharacter; }

private:
    enum class Kind { SixteenBit, Utf8, EightBit };
    bool Fail(qsizetype at, char16_t ch);
    char* PutLineEnd(char* out) const;
    char* PutUnit(char16_t unit, char* out) const;
    // Each writes the bytes of [in, end) at `out` and returns where they end; the 8-bit and
    // UTF-8 writers stop at a character they cannot store and tell where in `stopped`.
    char* PutSixteenBit(const char16_t* in, const char16_t* end, char* out) const;
    char* PutUtf8(const char16_t* in, const char16_t* end, char* out, const char16_t** stopped);
    char* PutEightBit(const char16_t* in, const char16_t* end, char* out, const char16_t** stopped) const;

    Kind kind;
    bool unix;
    bool bigEndian;
    bool finalLineEnd;
    const char* byteOrderMark = "";
    bool started = false;        // the byte order mark is out
    bool anyText = false;        // a piece had characters
    qsizetype taken = 0;         // characters of the pieces before this one
    char16_t pendingHigh = 0;    // a high surrogate that ended the last piece
    qsizetype badPosition = -1;
    char16_t badCharacter = 0;
};

// Appends the document's bytes in `format` to `out`: the byte order mark the format has, then
// the lines of `text` ('\n', U+2029 and U+2028 end a line). Returns -1, or the position of the
// first character that the format cannot store (then `out` is left as it was).
qsizetype EncodeDocument(QStringView text, TextFormat format, bool bytewise, bool finalLineEnd, std::string& out);

// How many characters from the start of `line` its first `bytes` bytes in the file stand for.
qsizetype CharsForBytes(QStringView line, qsizetype bytes, TextFormat format, bool bytewise);

// Whether the document's bytes are decoded as UTF-8 (the format has the UTF-8 flag and the
// text was valid).
inline bool DecodesUtf8(TextFormat format, bool bytewise) { return (format & tf::Utf8) && !bytewise; }
