#include "search/FoldedUtf8Search.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "search/ByteFrequency.h"
#include "text/UnicodeLetters.h"
#include "text/Utf8.h"

namespace {

constexpr int kMostValues = 4;

// How rare a byte is in text, as ByteRank says; a byte that begins a character beyond ASCII is
// shared by every letter of its script, so it counts as common.
int Rarity(unsigned char b)
{
    return b >= 0xC0 ? kMostCommonByteRank : ByteRank(b);
}

// The characters that `c` of the text matches, each as UTF-8: ASCII letters their two cases,
// other characters every form beyond ASCII with the same folding.
std::vector<std::string> MatchingForms(char32_t c)
{
    std::u32string forms = CaseForms(c);
    if (c < 0x80)
        forms = {FoldCase(c), c >= 'a' && c <= 'z' ? static_cast<char32_t>(c - ('a' - 'A')) : c};
    std::vector<std::string> encoded;
    for (char32_t form : forms) {
        std::string bytes;
        AppendUtf8(bytes, form);
        if (std::find(encoded.begin(), encoded.end(), bytes) == encoded.end())
            encoded.push_back(bytes);
    }
    return encoded;
}

}  // namespace

void FoldedUtf8Search::Prepare(std::string_view text)
{
    folded.clear();
    ascii.clear();
    starts.fill(false);
    std::vector<std::vector<std::string>> forms;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        int length = 0;
        char32_t c = DecodeUtf8At(p + i, text.size() - i, length);
        if (length == 0)
            length = 1;
        forms.push_back(MatchingForms(c));
        if (folded.empty())
            for (const std::string& bytes : forms.back())
                starts[static_cast<unsigned char>(bytes[0])] = true;
        folded.push_back(FoldCase(c));
        ascii.push_back(c < 0x80);
        i += static_cast<std::size_t>(length);
    }
    ChooseProbe(forms);
    startCount = 0;
    for (int b = 0; b < 256; ++b)
        if (starts[b]) {
            ++startCount;
            onlyStart = static_cast<unsigned char>(b);
        }
}

void FoldedUtf8Search::ChooseProbe(const std::vector<std::vector<std::string>>& forms)
{
    matchLength = 0;
    finder = nullptr;
    // The bytes each place of a match may hold; none when the forms of a character differ in length.
    std::vector<std::vector<unsigned char>> places;
    for (const std::vector<std::string>& character : forms) {
        const std::size_t length = character.front().size();
        for (const std::string& form : character)
            if (form.size() != length)
                return;
        for (std::size_t k = 0; k < length; ++k) {
            std::vector<unsigned char> values;
            for (const std::string& form : character) {
                auto b = static_cast<unsigned char>(form[k]);
                if (std::find(values.begin(), values.end(), b) == values.end())
                    values.push_back(b);
            }
            places.push_back(std::move(values));
        }
    }
    // The two rarest places, each scored by its most common byte.
    auto score = [&](std::size_t k) {
        if (places[k].size() > kMostValues)
            return kMostCommonByteRank + 1;
        int most = 0;
        for (unsigned char b : places[k])
            most = std::max(most, Rarity(b));
        return most;
    };
    std::size_t chosen[2] = {0, 0};
    for (std::size_t k = 1; k < places.size(); ++k)
        if (score(k) < score(chosen[0]))
            chosen[0] = k;
    chosen[1] = chosen[0] == 0 ? std::min<std::size_t>(1, places.size() - 1) : 0;
    for (std::size_t k = 0; k < places.size(); ++k)
        if (k != chosen[0] && score(k) < score(chosen[1]))
            chosen[1] = k;
    if (score(chosen[0]) > kMostCommonByteRank || score(chosen[1]) > kMostCommonByteRank)
        return;
    int width = 1;
    for (int j = 0; j < 2; ++j) {
        const std::vector<unsigned char>& values = places[chosen[j]];
        probe.offset[j] = chosen[j];
        for (int v = 0; v < kMostValues; ++v)
            probe.values[j][v] = values[std::min<std::size_t>(static_cast<std::size_t>(v), values.size() - 1)];
        width = std::max(width, static_cast<int>(values.size()));
    }
    probe.width = width <= 1 ? 1 : width <= 2 ? 2 : 4;
    finder = ChooseBytePairFinder(probe.width);
    matchLength = places.size();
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
    if (finder) {
        if (size < matchLength)
            return size;
        const std::size_t stop = size - matchLength + 1;  // one past the last place a match can start
        for (std::size_t p = from; p < stop; ++p) {
            p = finder(data, p, stop, probe);
            if (p == stop)
                break;
            if (MatchAt(data, size, p, end))
                return p;
        }
        return size;
    }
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
