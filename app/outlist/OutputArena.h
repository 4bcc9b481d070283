#pragma once
// The entries of the output list in as little memory as they need: the texts lie end to end in
// large blocks of bytes, and every entry has one fixed-size record (where its text lies, its
// length and its line data). Nothing is allocated per entry. A full text block is cut down to
// what it holds before the next one is started, so the memory held is the texts' bytes, 24 bytes
// per entry and at most one partly used block of each kind. Blocks are mapped from the system
// directly and asked for large pages: filling a list of a million entries would otherwise take
// tens of thousands of page faults.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "output/OutputEntry.h"

class TOutputArena {
public:
    TOutputArena() = default;
    ~TOutputArena();
    TOutputArena(const TOutputArena&) = delete;
    TOutputArena& operator=(const TOutputArena&) = delete;

    void Clear();
    // Appends an entry; `text` begins with its kind byte. `data` may be null.
    void Append(std::string_view text, const TSFListData* data);

    std::size_t Size() const { return count; }
    std::string_view Text(std::size_t index) const;
    // The entry's line data, or null when it has none.
    const TSFListData* Data(std::size_t index) const;
    char Kind(std::size_t index) const { return Text(index).front(); }

    // Bytes of all the texts, kind bytes included.
    std::size_t TextBytes() const { return textBytes; }
    // Bytes the arena holds from the heap for its entries (blocks and records, with the room
    // still unused in the last of each).
    std::size_t BytesHeld() const;

private:
    struct Record {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;  // the top bit tells that `data` is the entry's
        TSFListData data;
    };
    struct TextBlock {
        char* bytes;
        std::uint32_t used;
        std::uint32_t capacity;
    };
    static constexpr std::uint32_t kHasData = 0x80000000u;
    static constexpr std::size_t kRecordsPerBlock = 1u << 17;  // 3 MiB
    static constexpr std::uint32_t kTextBlockSize = 4u << 20;

    const Record& At(std::size_t index) const
    {
        return recordBlocks[index / kRecordsPerBlock][index % kRecordsPerBlock];
    }
    char* TextRoom(std::uint32_t length, std::uint32_t& block, std::uint32_t& offset);

    std::vector<TextBlock> textBlocks;
    std::vector<Record*> recordBlocks;
    std::size_t count = 0;
    std::size_t textBytes = 0;
};
