// The vector check of UTF-8 against the byte-by-byte one, with each kind of fault and each kind
// of character at every offset around the 32-byte steps, among ASCII and among characters
// beyond it.

#include <gtest/gtest.h>

#include <string>

#include "simd/Utf8Validation.h"
#include "text/Utf8.h"

namespace {

bool CompleteOneByOne(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const int length = Utf8SequenceLength(bytes + i, text.size() - i);
        if (length == 0)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

TEST(Utf8Validation, AgreesWithTheByteByByteCheckAtEveryOffset)
{
    bool decided = false;
    IsCompleteUtf8(reinterpret_cast<const unsigned char*>("a"), 1, decided);
    if (!decided)
        GTEST_SKIP() << "no vector check on this processor or in this build";
    const char* pieces[] = {
        "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xEF\xBF\xBF",  // well-formed
        "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",  // overlong, surrogate, too large
        "\xF5\x80\x80\x80", "\xFF", "\x80", "\xBF\xBF", "\xC3", "\xE4\xB8", "\xF0\x9F\x98", "\xC3\xA9\xA9",  // stray, cut, extra
    };
    for (const char* around : {"a", "\xD0\xB0"}) {
        for (const char* piece : pieces) {
            for (std::size_t before = 0; before < 70; ++before) {
                for (std::size_t after : {0, 1, 2, 3, 31, 32, 33}) {
                    std::string text;
                    while (text.size() < before)
                        text += around;
                    text += piece;
                    for (std::size_t i = 0; i < after; ++i)
                        text += around;
                    const bool expected = CompleteOneByOne(text);
                    EXPECT_EQ(IsCompleteUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), decided),
                              expected)
                        << "piece " << std::string(piece).size() << " bytes at " << text.find(piece) << " of "
                        << text.size() << (std::string(around) == "a" ? " among ASCII" : " among characters");
                }
            }
        }
    }
}

}  // namespace
