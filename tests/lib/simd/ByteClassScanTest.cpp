// The byte class scans against a byte-by-byte search, at every offset and length around the
// 16-byte steps, with the bytes just outside each class as the rest of the text. They test
// whichever form the build has (vector or plain).

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "simd/ByteClassScan.h"

namespace {

struct ClassCase {
    const char* name;
    std::size_t (*find)(const char*, std::size_t);
    std::vector<char> members;
    std::vector<char> neighbours;  // bytes next to the class, which must never be taken for it
};

TEST(ByteClassScan, FindsTheFirstMemberAtEveryOffsetAndLength)
{
    const ClassCase cases[] = {
        {"return or zero", FindReturnOrZero, {'\r', '\0'}, {'\n', '\x0E', '\x01', '\x8D', '\xFF'}},
        {"one to four", FindByteOneToFour, {1, 2, 3, 4}, {'\0', '\x05', '\x81', '\x84', '\xFF'}},
        {"beyond ASCII",
         [](const char* text, std::size_t size) { return FindNonAscii(reinterpret_cast<const unsigned char*>(text), size); },
         {'\x80', '\xC3', '\xFF'}, {'\x7F', '\0', 'a'}},
        {"not plain ASCII",
         [](const char* text, std::size_t size) {
             return FindNotPlainAscii(reinterpret_cast<const unsigned char*>(text), size);
         },
         {'\n', '\x1F', '\x7F', '\x80', '\0', '\r', '\x08', '\x0A', '\xFF'}, {' ', '~', '\t', 'a'}},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (char filler : c.neighbours) {
            for (std::size_t size = 0; size <= 50; ++size) {
                std::string text(size + 16, filler);  // bytes past `size` lie outside the search
                text[size] = c.members[0];
                ASSERT_EQ(c.find(text.data(), size), size) << "size " << size;
                for (std::size_t at = 0; at < size; ++at) {
                    for (char member : c.members) {
                        std::string marked = text;
                        marked[at] = member;
                        if (at + 1 < size)
                            marked[at + 1] = c.members.back();  // a later member does not count
                        ASSERT_EQ(c.find(marked.data(), size), at) << "size " << size << " at " << at;
                    }
                }
            }
        }
    }
}

}  // namespace
