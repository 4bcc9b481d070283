#include "search/FoldedUtf8Search.h"

#include <cstring>
#include <string>

#include "text/UnicodeLetters.h"
#include "text/Utf8.h"

void FoldedUtf8Search::Prepare(std::string_view text)
{
    folded.clear();
    ascii.clear();
    starts.fill(false);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        int length = 0;
        char32_t c = DecodeUtf8At(p + i, text.size() - i, length);
        if (length == 0)
            length = 1;
        if (folded.empty()) {
            std::u32string forms = CaseForms(c);
            if (c < 0x80)
                forms = {FoldCase(c), c >= 'a' && c <= 'z' ? static_cast<char32_t>(c - ('a' - 'A')) : c};
            for (char32_t form : forms) {
                std::string bytes;
                AppendUtf8(bytes, form);
                starts[static_cast<unsigned char>(bytes[0])] = true;
            }
        }
        folded.push_back(FoldCase(c));
        ascii.push_back(c < 0x80);
        i += static_cast<std::size_t>(length);
    }
    startCount = 0;
    for (int b = 0; b < 256; ++b)
        if (starts[b]) {
            ++startCount;
            onlyStart = static_cast<unsigned char>(b);
        }
}

bool FoldedUtf8Search::MatchAt(const unsigned char* data, std::size_t size, std::size_t at, std::size_t& end) const
{
    std::size_t q = at;
    for (std::size_t i = 0; i < folded.size(); ++i) {
        int length = 0;
        char32_t c = DecodeUtf8At(data + q, size - q, length);
        // An ASCII character matches only an ASCII one: the Kelvin sign is no 'k' here.
        if (length == 0 || (c < 0x80) != ascii[i] || FoldCase(c) != folded[i])
            return false;
        q += static_cast<std::size_t>(length);
    }
    end = q;
    return true;
}

std::size_t FoldedUtf8Search::Find(const unsigned char* data, std::size_t size, std::size_t from,
                                   std::size_t& end) const
{
    for (std::size_t p = from; p < size; ++p) {
        if (startCount == 1) {
            const void* hit = std::memchr(data + p, onlyStart, size - p);
            if (!hit)
                return size;
            p = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
        } else if (!starts[data[p]]) {
            continue;
        }
        if (MatchAt(data, size, p, end))
            return p;
    }
    return size;
}
