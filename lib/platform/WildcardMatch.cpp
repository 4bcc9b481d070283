#include "platform/WildcardMatch.h"

#include <cstddef>

#include "platform/CharTable.h"

namespace {

// Length of the character that starts at `at`: the length of a well-formed UTF-8 sequence
// (no overlong forms, no surrogates, nothing above U+10FFFF), else 1.
std::size_t CharLength(std::string_view s, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(at);
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 1;
    }
    if (at + n > s.size())
        return 1;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 1;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 1;
    return n;
}

bool SameChar(std::string_view a, std::size_t at, std::size_t aLen, std::string_view b, std::size_t bt,
              std::size_t bLen)
{
    if (aLen != bLen)
        return false;
    if (aLen == 1)
        return ToUpperByte(static_cast<unsigned char>(a[at])) == ToUpperByte(static_cast<unsigned char>(b[bt]));
    return a.substr(at, aLen) == b.substr(bt, bLen);
}

}  // namespace

bool HasWildcards(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view spec, std::string_view name)
{
    if (spec == "*.*")
        return true;

    // Greedy scan with one back-up point: the last '*' seen and the name position it was tried at.
    std::size_t s = 0, n = 0;
    std::size_t starSpec = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (s < spec.size() && spec[s] == '*') {
            starSpec = ++s;
            starName = n;
            continue;
        }
        std::size_t nameLen = CharLength(name, n);
        if (s < spec.size()) {
            if (spec[s] == '?') {
                ++s;
                n += nameLen;
                continue;
            }
            std::size_t specLen = CharLength(spec, s);
            if (SameChar(spec, s, specLen, name, n, nameLen)) {
                s += specLen;
                n += nameLen;
                continue;
            }
        }
        if (starSpec == std::string_view::npos)
            return false;
        // Let the last '*' swallow one more character and try again from there.
        starName += CharLength(name, starName);
        n = starName;
        s = starSpec;
    }
    while (s < spec.size() && spec[s] == '*')
        ++s;
    return s == spec.size();
}
