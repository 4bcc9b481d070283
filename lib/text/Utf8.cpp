#include "text/Utf8.h"

#include "simd/ByteClassScan.h"
#include "simd/Utf8Validation.h"

namespace {

// The index of the first byte from `i` on that is not ASCII, or `size`.
std::size_t SkipAscii(const unsigned char* data, std::size_t i, std::size_t size)
{
    return i + FindNonAscii(data + i, size - i);
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length a sequence starting with `lead` must have, and the range its second byte must lie
// in (which rules out overlong forms, surrogates and values beyond U+10FFFF); 0 for a byte that
// begins no sequence.
int ExpectedLength(unsigned char lead, unsigned char& low, unsigned char& high)
{
    low = 0x80;
    high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0) {
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        return 3;
    }
    if (lead < 0xF5) {
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        return 4;
    }
    return 0;
}

// How many bytes at `p` (`size` available) agree with a well-formed sequence: its whole length
// when complete, less when it is cut short by the end, 0 when a byte contradicts it.
int AgreeingPrefix(const unsigned char* p, std::size_t size, int& length)
{
    unsigned char low, high;
    length = ExpectedLength(p[0], low, high);
    if (length == 0)
        return 0;
    int i = 1;
    for (; i < length && static_cast<std::size_t>(i) < size; ++i) {
        unsigned char c = p[i];
        if (i == 1 ? (c < low || c > high) : !IsContinuation(c))
            return 0;
    }
    return i;
}

}  // namespace

int Utf8SequenceLength(const unsigned char* p, std::size_t size)
{
    if (size == 0)
        return 0;
    if (p[0] < 0x80)
        return 1;
    int length = 0;
    return AgreeingPrefix(p, size, length) == length ? length : 0;
}

char32_t DecodeUtf8Sequence(const unsigned char* p, int length)
{
    switch (length) {
    case 1: return p[0];
    case 2: return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3: return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default: return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    }
}

char32_t DecodeUtf8At(const unsigned char* p, std::size_t size, int& length)
{
    length = Utf8SequenceLength(p, size);
    return length > 0 ? DecodeUtf8Sequence(p, length) : (size > 0 ? p[0] : 0);
}

char32_t DecodeUtf8Before(const unsigned char* text, std::size_t at, int& length)
{
    unsigned char last = text[at - 1];
    if (last < 0x80) {
        length = 1;
        return last;
    }
    if (!IsContinuation(last)) {
        length = 0;
        return last;
    }
    for (std::size_t back = 2; back <= 4 && back <= at; ++back) {
        const unsigned char* start = text + at - back;
        if (!IsContinuation(*start)) {
            if (Utf8SequenceLength(start, back) == static_cast<int>(back)) {
                length = static_cast<int>(back);
                return DecodeUtf8Sequence(start, length);
            }
            break;
        }
    }
    length = 0;
    return last;
}

bool InsideUtf8Character(const unsigned char* text, std::size_t size, std::size_t at)
{
    if (at == 0 || at >= size || !IsContinuation(text[at]))
        return false;
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const unsigned char* start = text + at - back;
        if (!IsContinuation(*start))
            return Utf8SequenceLength(start, size - (at - back)) > static_cast<int>(back);
    }
    return false;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

Utf8Check CheckEachSequence(const unsigned char* data, std::size_t size, bool mayContinue)
{
    Utf8Check check;
    std::size_t i = 0;
    while ((i = SkipAscii(data, i, size)) < size) {
        // Text in one script mostly runs in two- and three-byte characters whose lead byte alone
        // decides the second byte's range: those are passed over without the general check.
        for (;;) {
            const unsigned char lead = data[i];
            if (lead >= 0xC2 && lead < 0xE0 && i + 1 < size && IsContinuation(data[i + 1])) {
                i += 2;
            } else if (lead > 0xE0 && lead < 0xF0 && lead != 0xED && i + 2 < size && IsContinuation(data[i + 1]) &&
                       IsContinuation(data[i + 2])) {
                i += 3;
            } else {
                break;
            }
            check.multibyte = true;
            if (i == size || data[i] < 0x80)
                break;
        }
        if (i == size || data[i] < 0x80)
            continue;
        int length = 0;
        int agreeing = AgreeingPrefix(data + i, size - i, length);
        if (length > 0 && agreeing == length) {
            check.multibyte = true;
            i += static_cast<std::size_t>(length);
            continue;
        }
        // A sequence that only the end of the bytes cuts short may go on in what follows.
        check.wellFormed = agreeing > 0 && mayContinue && i + static_cast<std::size_t>(agreeing) == size;
        check.multibyte = check.multibyte || check.wellFormed;
        break;
    }
    return check;
}

// Where the last sequence of `size` bytes (more than 4) may begin, when the end may cut it short:
// the last lead byte among the last four bytes that only continuation bytes follow; `size` when
// the bytes end in ASCII or in more continuation bytes than a sequence holds.
std::size_t LastSequenceStart(const unsigned char* data, std::size_t size)
{
    for (std::size_t at = size; at-- > size - 4;) {
        if (data[at] < 0x80)
            return size;
        if (!IsContinuation(data[at]))
            return at;
    }
    return size;
}

}  // namespace

Utf8Check CheckUtf8(const unsigned char* data, std::size_t size, bool mayContinue)
{
    // Long stretches of text beyond ASCII are checked many bytes at a time; the last sequence,
    // which the end may cut short, and any fault are looked at byte by byte.
    constexpr std::size_t kVectorWorthwhile = 64;
    const std::size_t first = SkipAscii(data, 0, size);
    if (first == size)
        return Utf8Check{};
    if (size - first >= kVectorWorthwhile) {
        const std::size_t last = LastSequenceStart(data, size);
        bool decided = false;  // without the vector check, and on a fault, every byte is looked at
        if (IsCompleteUtf8(data + first, last - first, decided) &&
            CheckEachSequence(data + last, size - last, mayContinue).wellFormed)
            return Utf8Check{true, true};
    }
    return CheckEachSequence(data, size, mayContinue);
}
