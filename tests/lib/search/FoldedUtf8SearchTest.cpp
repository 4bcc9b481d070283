// The Unicode case-blind search finds exactly the matches a character-by-character comparison
// finds, both where it scans for two bytes of the text first (every case form of each character
// has the same length) and where it cannot (forms of different lengths).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "search/FoldedUtf8Search.h"

namespace {

using Places = std::vector<std::pair<std::size_t, std::size_t>>;

// Every match from the start on, each searched from the end of the one before.
Places AllMatches(const std::string& text, const std::string& data)
{
    FoldedUtf8Search search;
    search.Prepare(text);
    Places places;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t from = 0;
    while (from < data.size()) {
        std::size_t end = 0;
        std::size_t at = search.Find(bytes, data.size(), from, end);
        if (at >= data.size())
            break;
        places.emplace_back(at, end);
        from = end > at ? end : at + 1;
    }
    return places;
}

TEST(FoldedUtf8Search, FindsEveryCaseFormAndOnlyWholeCharacters)
{
    const struct {
        const char* text;
        std::string data;
        Places expected;
    } cases[] = {
        // Cyrillic: both cases, at the very end of the data, and next to each other.
        {"ФАЙЛ", "файл Файл", {{0, 8}, {9, 17}}},
        {"файл", "ФАЙЛФАЙЛ", {{0, 8}, {8, 16}}},
        {"ФАЙЛ", "ФАЙ", {}},
        // Greek final sigma folds as sigma does; Latin-1 letters in text with ASCII around them.
        {"σοφός", "ΣΟΦΌΣ σοφός", {{0, 10}, {11, 21}}},
        {"café", "CAFÉ, Café, cafe", {{0, 5}, {7, 12}}},
        // A text's bytes inside other characters are no match: U+3A40 holds the bytes of é after its
        // first byte, and a continuation byte never begins one.
        {"é", "\xE3\xA9\x80 \xC3\xA9", {{4, 6}}},
        // ASCII letters match ASCII letters only: the Kelvin sign is no k.
        {"kb", "\xE2\x84\xAA" "b KB kb", {{5, 7}, {8, 10}}},
        // Forms of different lengths: the capital sharp s (3 bytes) and the sharp s (2 bytes); the
        // Ohm sign (3 bytes) and omega (2 bytes).
        {"straße", "STRAẞE strasse straße", {{0, 8}, {17, 24}}},
        {"ω", "\xE2\x84\xA6 Ω ω", {{0, 3}, {4, 6}, {7, 9}}},
        // A text of one character.
        {"ж", "ЖжЖ", {{0, 2}, {2, 4}, {4, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AllMatches(c.text, c.data), c.expected);
    }
}

}  // namespace
