/*
 * Stores the output list's entries in large blocks instead of one allocation per entry. Append
 * copies the text into the last text block through TextRoom and notes block number, offset and
 * length in a fixed-size record; Text and Data read that record back by index. Entries are only
 * ever added at the end, and Clear drops them all at once.
 */
#include "OutputArena.h"

#include <cstdlib>
#include <cstring>
#include <new>

TOutputArena::~TOutputArena()
{
    Clear();
}

void TOutputArena::Clear()
{
    for (TextBlock& block : textBlocks)
        std::free(block.bytes);
    // clear() alone would keep the vectors' capacity; shrink_to_fit asks for that memory to be
    // released too.
    textBlocks.clear();
    textBlocks.shrink_to_fit();
    recordBlocks.clear();
    recordBlocks.shrink_to_fit();
    count = 0;
    textBytes = 0;
}

char* TOutputArena::TextRoom(std::uint32_t length, std::uint32_t& block, std::uint32_t& offset)
{
    // Only the last block is tried; room left in earlier blocks is not used again.
    if (textBlocks.empty() || textBlocks.back().capacity - textBlocks.back().used < length) {
        if (!textBlocks.empty()) {
            // The full block gives back the room it will never use.
            TextBlock& full = textBlocks.back();
            if (full.used < full.capacity && full.used > 0) {
                // realloc may move the bytes. Records hold a block number and an offset rather
                // than a pointer, so they stay valid.
                if (char* shrunk = static_cast<char*>(std::realloc(full.bytes, full.used))) {
                    full.bytes = shrunk;
                    full.capacity = full.used;
                }
            }
        }
        // A text longer than kTextBlockSize gets a block of exactly its own length.
        std::uint32_t capacity = length > kTextBlockSize ? length : kTextBlockSize;
        char* bytes = static_cast<char*>(std::malloc(capacity));
        if (!bytes)
            throw std::bad_alloc();
        textBlocks.push_back({bytes, 0, capacity});
    }
    TextBlock& current = textBlocks.back();
    block = static_cast<std::uint32_t>(textBlocks.size() - 1);
    offset = current.used;
    current.used += length;
    return current.bytes + offset;
}

void TOutputArena::Append(std::string_view text, const TSFListData* data)
{
    if (text.empty() || text.size() >= kHasData)
        return;  // an entry has at least its kind byte; no line comes near 2 GB
    // The second test matters when an earlier Append threw after adding the record block: `count`
    // did not advance, so that block is used now.
    if (count % kRecordsPerBlock == 0 && count / kRecordsPerBlock == recordBlocks.size())
        recordBlocks.push_back(std::make_unique<Record[]>(kRecordsPerBlock));
    auto length = static_cast<std::uint32_t>(text.size());
    Record& record = recordBlocks[count / kRecordsPerBlock][count % kRecordsPerBlock];
    std::memcpy(TextRoom(length, record.block, record.offset), text.data(), length);
    // The flag shares the field with the length, which is why longer texts are refused above.
    record.length = length | (data ? kHasData : 0);
    record.data = data ? *data : TSFListData{};
    // Counted last, so an entry whose text found no memory never becomes visible.
    ++count;
    textBytes += length;
}

// The view points into the arena and is good only until the next Append or Clear.
std::string_view TOutputArena::Text(std::size_t index) const
{
    const Record& record = At(index);
    return {textBlocks[record.block].bytes + record.offset, record.length & ~kHasData};
}

const TSFListData* TOutputArena::Data(std::size_t index) const
{
    const Record& record = At(index);
    return (record.length & kHasData) ? &record.data : nullptr;
}

std::size_t TOutputArena::BytesHeld() const
{
    std::size_t bytes = recordBlocks.size() * kRecordsPerBlock * sizeof(Record);
    for (const TextBlock& block : textBlocks)
        bytes += block.capacity;
    return bytes + textBlocks.capacity() * sizeof(TextBlock) + recordBlocks.capacity() * sizeof(recordBlocks[0]);
}
