/*
 * Stores the output list's texts and records in blocks mapped straight from the system. Append
 * takes a record slot by the running count, copies the text to the end of the last text block
 * through TextRoom and raises the count last. Text and Data find an entry again through its
 * record. Blocks do not move while the arena grows, so what these return stays valid until Clear,
 * which unmaps everything.
 */
#include "outlist/OutputArena.h"

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLargePage = 2u << 20;

// Rounds up to whole pages: with 4096-byte pages 5000 becomes 8192, and 0 stays 0.
std::size_t PageRound(std::size_t bytes)
{
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// A zero-filled block of `bytes` (a multiple of the page size) that starts on a large-page
// boundary and may be backed by large pages.
void* MapBlock(std::size_t bytes)
{
    // One large page more than needed is reserved, so an aligned start is sure to lie inside. For
    // 4 MiB mapped at address 3 MiB, the block starts at 4 MiB and 1 MiB is given back at each
    // end.
    std::size_t reserve = bytes + kLargePage;
    void* area = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(area);
    std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start)
        munmap(area, aligned - start);
    std::size_t tail = start + reserve - (aligned + bytes);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void UnmapBlock(void* block, std::size_t bytes)
{
    if (block && bytes > 0)
        munmap(block, bytes);
}

}  // namespace

TOutputArena::~TOutputArena()
{
    Clear();
}

void TOutputArena::Clear()
{
    for (TextBlock& block : textBlocks)
        UnmapBlock(block.bytes, block.capacity);
    textBlocks.clear();
    textBlocks.shrink_to_fit();
    // Records are unmapped without running destructors, so TSFListData must own nothing.
    for (Record* block : recordBlocks)
        UnmapBlock(block, kRecordsPerBlock * sizeof(Record));
    recordBlocks.clear();
    recordBlocks.shrink_to_fit();
    count = 0;
    textBytes = 0;
}

char* TOutputArena::TextRoom(std::uint32_t length, std::uint32_t& block, std::uint32_t& offset)
{
    if (textBlocks.empty() || textBlocks.back().capacity - textBlocks.back().used < length) {
        if (!textBlocks.empty()) {
            // The full block gives back the room it will never use.
            TextBlock& full = textBlocks.back();
            // With 4096-byte pages, a block of 4194304 bytes with 4190000 used keeps 4190208 and
            // gives back one page.
            std::size_t kept = PageRound(full.used);
            if (kept < full.capacity) {
                UnmapBlock(full.bytes + kept, full.capacity - kept);
                full.capacity = static_cast<std::uint32_t>(kept);
            }
        }
        // A text longer than the usual block gets a block to its own measure, so a text never
        // spans two blocks.
        auto capacity = static_cast<std::uint32_t>(PageRound(length > kTextBlockSize ? length : kTextBlockSize));
        textBlocks.push_back({static_cast<char*>(MapBlock(capacity)), 0, capacity});
    }
    TextBlock& current = textBlocks.back();
    block = static_cast<std::uint32_t>(textBlocks.size() - 1);
    offset = current.used;
    current.used += length;
    return current.bytes + offset;
}

void TOutputArena::Append(std::string_view text, const TSFListData* data)
{
    // Refusing empty texts lets Kind take the front byte unchecked, and the size limit keeps the
    // top bit of the length free for kHasData.
    if (text.empty() || text.size() >= kHasData)
        return;  // an entry has at least its kind byte; no line comes near 2 GB
    // The second test matters after a failed mapping in TextRoom: the count was not raised, so the
    // record block added for it is still there and is used instead of adding another.
    if (count % kRecordsPerBlock == 0 && count / kRecordsPerBlock == recordBlocks.size())
        recordBlocks.push_back(static_cast<Record*>(MapBlock(kRecordsPerBlock * sizeof(Record))));
    auto length = static_cast<std::uint32_t>(text.size());
    Record* record = new (&recordBlocks[count / kRecordsPerBlock][count % kRecordsPerBlock]) Record{};
    std::memcpy(TextRoom(length, record->block, record->offset), text.data(), length);
    record->length = length | (data ? kHasData : 0);
    if (data)
        record->data = *data;
    ++count;
    textBytes += length;
}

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
