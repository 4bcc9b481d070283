// The walk must hold its memory flat however many files it passes: nothing is allocated per
// file. Every allocation through operator new is counted while a directory of few files and
// one of many are walked; the counts may differ by a handful, never by the number of files.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "walk/FileFind.h"
#include "TempDir.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replacements pair with the operator new above, which takes its memory from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

void Count(void* context, TFindResult*, std::intptr_t)
{
    ++*static_cast<int*>(context);
}

// Allocations made by one recursive walk of a tree of `directories` directories holding
// `files` files each, with names too long for any short-string storage.
long AllocationsOfAWalk(int directories, int files)
{
    TempDir temp;
    char name[64];
    for (int d = 0; d < directories; ++d)
        for (int f = 0; f < files; ++f) {
            std::snprintf(name, sizeof name, "dir-%02d/a-file-with-a-rather-long-name-%05d.txt", d, f);
            temp.Write(name, "");
        }
    int reported = 0;
    TFileFind finder(Count, &reported, Recurse, temp.Path().c_str(), "*.txt;*.TXT");
    finder.uniqueNames = false;
    long before = allocations;
    EXPECT_EQ(finder.Find(), 2 * directories * files);
    return allocations - before;
}

TEST(FileFindMemory, NothingIsAllocatedPerFile)
{
    long few = AllocationsOfAWalk(3, 20);
    long many = AllocationsOfAWalk(3, 1500);
    EXPECT_LT(many - few, 30) << "few files: " << few << " allocations, many: " << many;
}

}  // namespace
