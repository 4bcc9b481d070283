/*
 * Tests the bytes around an offset by the line's encoding, so that FindLineMatches can refuse a
 * match or widen an empty one to a whole character.
 */
#include "search/LineMatchFinder.h"

#include "platform/CharTable.h"
#include "text/UnicodeLetters.h"
#include "text/Utf8.h"

bool WordBefore(TextEncoding encoding, const unsigned char* line, std::size_t at)
{
    if (at == 0)
        return false;
    unsigned char c = line[at - 1];
    if (c < 0x80 || encoding == TextEncoding::CodePage1252)
        return IsWordByte(c);
    // A Latin-1 byte is its own code point, so it needs no decoding.
    if (encoding == TextEncoding::Latin1)
        return IsWordCharacter(c);
    int length = 0;
    char32_t ch = DecodeUtf8Before(line, at, length);
    return length > 0 && IsWordCharacter(ch);
}

bool WordAfter(TextEncoding encoding, const unsigned char* line, std::size_t length, std::size_t at)
{
    if (at >= length)
        return false;
    unsigned char c = line[at];
    if (c < 0x80 || encoding == TextEncoding::CodePage1252)
        return IsWordByte(c);
    if (encoding == TextEncoding::Latin1)
        return IsWordCharacter(c);
    int size = 0;
    char32_t ch = DecodeUtf8At(line + at, length - at, size);
    // A size of 0 or less counts as a word boundary.
    return size > 0 && IsWordCharacter(ch);
}

bool SplitsCharacter(TextEncoding encoding, const unsigned char* line, std::size_t length, std::size_t at)
{
    return encoding == TextEncoding::Utf8 && InsideUtf8Character(line, length, at);
}

std::size_t CharacterEnd(TextEncoding encoding, const unsigned char* line, std::size_t length, std::size_t at)
{
    const int size = encoding == TextEncoding::Utf8 ? Utf8SequenceLength(line + at, length - at) : 1;
    // At least one byte, so the widened match is never empty: from 5, a two-byte character ends at
    // 7, and a size of 0 gives 6.
    return at + static_cast<std::size_t>(size > 0 ? size : 1);
}

bool IsRegexBlank(unsigned char c)
{
    // Bytes 9 to 13, so line feed, vertical tab and form feed count too.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
