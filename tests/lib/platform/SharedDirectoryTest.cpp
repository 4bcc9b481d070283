// A kept directory opens its files by name after the listing's own descriptor is closed, and no
// more than the bound are kept at once.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "TempDir.h"
#include "platform/SharedDirectory.h"
#include "platform/SysIO.h"

namespace {

TEST(SharedDirectory, OpensByNameAfterTheListingClosedAndKeepsNoMoreThanItsBound)
{
    TempDir dir;
    dir.Write("sub/a.txt", "x");
    DIR* listing = opendir((dir / "sub").c_str());
    ASSERT_NE(listing, nullptr);
    std::vector<std::shared_ptr<const SharedDirectory>> kept;
    for (int i = 0; i < SharedDirectory::kMostKept; ++i) {
        kept.push_back(SharedDirectory::Keep(dirfd(listing)));
        ASSERT_NE(kept.back(), nullptr) << i;
    }
    EXPECT_EQ(SharedDirectory::Keep(dirfd(listing)), nullptr);
    closedir(listing);

    const int fd = OpenForReadingAt(kept.front()->Fd(), "a.txt");
    ASSERT_GE(fd, 0);
    char byte = 0;
    EXPECT_EQ(read(fd, &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    close(fd);

    // One given back makes room for one more; each copy closes with its last reference.
    const int first = kept.front()->Fd();
    kept.erase(kept.begin());
    EXPECT_EQ(fcntl(first, F_GETFD), -1);
    DIR* again = opendir((dir / "sub").c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(SharedDirectory::Keep(dirfd(again)), nullptr);
    EXPECT_EQ(SharedDirectory::Keep(-1), nullptr);
    closedir(again);
}

}  // namespace
