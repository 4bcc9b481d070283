#include "platform/NameOrder.h"

namespace {

// Upper case of the letters of the Latin, Greek and Cyrillic alphabets, the scripts whose
// case a file name is most likely to differ in; other characters stand as they are. Our own
// table: the order must not depend on the locales a machine happens to have installed.
char32_t UpperCase(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs of upper and lower case, upper first, except in two runs that pair the other way.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c % 2 == 0) == oddUpper ? c - 1 : c;
    }
    if (c == 0x3C2)
        return 0x3A3;  // the final sigma
    if (c >= 0x3B1 && c <= 0x3C9)
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

// The character that starts at `text[i]`, and its length in bytes.
char32_t Decode(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (size == 0 || i + size > text.size())
        return lead;
    char32_t c = lead & (0xFF >> (size + 1));
    for (std::size_t k = 1; k < size; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return lead;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not well-formed.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[size] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return lead;
    length = size;
    return c;
}

}  // namespace

void AppendNameOrderKey(std::string_view name, NameOrderKey& key)
{
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 0;
        char32_t c = UpperCase(Decode(name, i, length));
        i += length;
        if (c < 0x10000) {
            key.push_back(static_cast<char16_t>(c));
        } else {
            c -= 0x10000;
            key.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            key.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
}

bool NameOrderLess(std::u16string_view keyA, std::string_view a, std::u16string_view keyB, std::string_view b)
{
    int order = keyA.compare(keyB);
    if (order != 0)
        return order < 0;
    return a < b;
}
