#pragma once
// UTF-8 sequences: how long the well-formed one at a place is, what it encodes, whether a place
// lies inside a character, and whether a stretch of bytes is UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `p` (of `size` bytes
// available), or 0 when none starts there: a continuation byte, an overlong form, a surrogate,
// a value beyond U+10FFFF or a sequence cut short.
int Utf8SequenceLength(const unsigned char* p, std::size_t size);

// The character of the well-formed sequence at `p` (Utf8SequenceLength gave `length` > 0).
char32_t DecodeUtf8Sequence(const unsigned char* p, int length);

// The character at `p` and its length in `length`; with no well-formed sequence there, the
// byte itself and a length of 0.
char32_t DecodeUtf8At(const unsigned char* p, std::size_t size, int& length);

// The character that ends just before `at` in `text`, and its length in `length`; with no
// well-formed sequence ending there, the byte before `at` and a length of 0. `at` > 0.
char32_t DecodeUtf8Before(const unsigned char* text, std::size_t at, int& length);

// Whether offset `at` of `text` (`size` bytes) lies inside a well-formed multibyte character,
// after its first byte. Offsets 0 and `size` never do.
bool InsideUtf8Character(const unsigned char* text, std::size_t size, std::size_t at);

// Appends the UTF-8 form of `c` (a Unicode scalar value).
void AppendUtf8(std::string& out, char32_t c);

struct Utf8Check {
    bool wellFormed = true;   // every byte belongs to a well-formed sequence
    bool multibyte = false;   // some character is beyond ASCII
};

// Checks `size` bytes. With `mayContinue` (the bytes are the start of something longer), a
// sequence cut short at the very end still counts as well-formed.
Utf8Check CheckUtf8(const unsigned char* data, std::size_t size, bool mayContinue);

inline bool IsWellFormedUtf8(std::string_view text)
{
    return CheckUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false).wellFormed;
}
