#include "platform/NameOrder.h"

#include <clocale>
#include <wctype.h>
#include <locale.h>

namespace {

// Unicode upper case, whatever locale the process runs in.
char32_t UpperCase(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!unicode)
        return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), unicode));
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

NameOrderKey MakeNameOrderKey(std::string_view name)
{
    NameOrderKey key;
    key.reserve(name.size());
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
    return key;
}

bool NameOrderLess(const NameOrderKey& keyA, std::string_view a, const NameOrderKey& keyB, std::string_view b)
{
    int order = keyA.compare(keyB);
    if (order != 0)
        return order < 0;
    return a < b;
}
