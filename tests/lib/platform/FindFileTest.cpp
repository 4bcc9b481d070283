/*
 * Checks directory enumeration with a pattern: which entries are handed out, with which
 * attributes, and how the end is told from a failure. A search is opened by FindFirstFileA or
 * FindFirstFileExA, moved on by FindNextFileA until it returns false, and closed by FindClose. A
 * null handle means that there is no first entry, and errno then holds 0 for no match or the
 * reason for the failure.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "platform/FindFile.h"

namespace fs = std::filesystem;

namespace {

// Every entry the enumeration of `pattern` hands out, by name, with its attributes.
std::map<std::string, std::uint32_t> Enumerate(const std::string& pattern, bool limitToDirectories = false,
                                               FindDetail detail = FindDetail::Status)
{
    std::map<std::string, std::uint32_t> entries;
    WIN32_FIND_DATAA data;
    // The first entry is already in `data` when the handle comes back, hence the do loop. Without
    // a handle there is nothing to close.
    FindHandle handle = FindFirstFileExA(pattern, &data, limitToDirectories, nullptr, detail);
    if (!handle)
        return entries;
    do
        entries[data.cFileName] = data.dwFileAttributes;
    while (FindNextFileA(handle, &data));
    // An errno of 0 means that the listing came to its end rather than broke off. It is checked
    // before FindClose, which might change it.
    EXPECT_EQ(errno, 0);
    FindClose(handle);
    return entries;
}

// One entry of every kind the enumeration tells apart.
void WriteEveryKindOfEntry(TempDir& dir)
{
    dir.Write("plain.txt", "x");
    dir.Write(".hidden", "x");
    std::string readOnly = dir.Write("locked.txt", "x");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    dir.MakeDir("sub");
    fs::create_directory_symlink(dir / "sub", dir / "dirlink");
    fs::create_symlink(dir / "plain.txt", dir / "filelink");
    // The target does not exist, so the entry can be described just by the link itself.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
}

TEST(FindFile, EveryKindOfEntryGetsItsAttributes)
{
    TempDir dir;
    WriteEveryKindOfEntry(dir);
    auto entries = Enumerate(dir / "*");
    // A link to a directory has both the directory and the link attribute; a link to a file and a
    // dangling one have the link attribute alone. "." and ".." are not handed out.
    std::map<std::string, std::uint32_t> expected = {
        {"plain.txt", FILE_ATTRIBUTE_NORMAL},
        {".hidden", FILE_ATTRIBUTE_HIDDEN},
        {"locked.txt", FILE_ATTRIBUTE_READONLY},
        {"sub", FILE_ATTRIBUTE_DIRECTORY},
        {"dirlink", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
        {"filelink", FILE_ATTRIBUTE_REPARSE_POINT},
        {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
        {"pipe", FILE_ATTRIBUTE_DEVICE},
    };
    EXPECT_EQ(entries, expected);

    // A link to a directory passes the directory filter as well.
    std::map<std::string, std::uint32_t> directories = {
        {"sub", FILE_ATTRIBUTE_DIRECTORY},
        {"dirlink", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
    };
    EXPECT_EQ(Enumerate(dir / "*", true), directories);
}

// Told only what the listing knows, a regular file keeps the volume and file number its status
// has (the walk tells files apart by them) and, like a directory, has no read-only attribute;
// every other kind of entry is told as before.
TEST(FindFile, TheListingAloneTellsRegularFilesWithTheirFileNumber)
{
    TempDir dir;
    WriteEveryKindOfEntry(dir);
    const std::string lockedDir = dir.MakeDir("lockedsub");
    fs::permissions(lockedDir, fs::perms::owner_read | fs::perms::owner_exec);
    auto entries = Enumerate(dir / "*", false, FindDetail::Listing);
    // The full status serves as the reference. The two entries whose write permission is missing
    // are then overwritten, because the listing alone does not tell permissions.
    auto expected = Enumerate(dir / "*");
    expected["locked.txt"] = FILE_ATTRIBUTE_NORMAL;
    expected["lockedsub"] = FILE_ATTRIBUTE_DIRECTORY;
    EXPECT_EQ(entries, expected);

    WIN32_FIND_DATAA data;
    FindHandle handle = FindFirstFileExA(dir / "*.txt", &data, false, nullptr, FindDetail::Listing);
    ASSERT_NE(handle, nullptr);
    int files = 0;
    do {
        // lstat gives the numbers of the entry itself, as the listing does.
        struct stat status {};
        ASSERT_EQ(lstat((dir / data.cFileName).c_str(), &status), 0);
        EXPECT_EQ(data.volume, static_cast<std::uint64_t>(status.st_dev)) << data.cFileName;
        EXPECT_EQ(data.fileId, static_cast<std::uint64_t>(status.st_ino)) << data.cFileName;
        ++files;
    } while (FindNextFileA(handle, &data));
    FindClose(handle);
    // "*.txt" matches plain.txt and locked.txt.
    EXPECT_EQ(files, 2);
}

TEST(FindFile, NothingMatchedIsToldApartFromADirectoryThatCannotBeRead)
{
    TempDir dir;
    dir.Write("a.txt", "x");
    WIN32_FIND_DATAA data;

    // A stale error is planted so that the 0 below must come from the call.
    errno = EINVAL;
    EXPECT_EQ(FindFirstFileA(dir / "*.log", &data), nullptr);
    EXPECT_EQ(errno, 0);

    EXPECT_EQ(FindFirstFileA(dir / "missing/*.txt", &data), nullptr);
    EXPECT_EQ(errno, ENOENT);

    // Here the folder part of the pattern is a regular file, which is a different error from a
    // missing folder.
    EXPECT_EQ(FindFirstFileA(dir / "a.txt/*", &data), nullptr);
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(FindFile, ANameWithoutWildcardsPrefersTheExactEntry)
{
    TempDir dir;
    dir.Write("Read.me", "x");
    dir.Write("READ.ME", "x");
    using Names = std::map<std::string, std::uint32_t>;
    // Both names match when case is ignored, but an exact spelling yields that entry alone.
    // "read.ME" equals neither, so both are found.
    EXPECT_EQ(Enumerate(dir / "Read.me"), (Names{{"Read.me", FILE_ATTRIBUTE_NORMAL}}));
    EXPECT_EQ(Enumerate(dir / "read.ME"),
              (Names{{"Read.me", FILE_ATTRIBUTE_NORMAL}, {"READ.ME", FILE_ATTRIBUTE_NORMAL}}));
    EXPECT_TRUE(Enumerate(dir / "..").empty());
}

TEST(FindFile, AFileOfSomebodyElseThatWeMayNotWriteIsReadOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write every file that has a write permission bit";
    struct stat status {};
    ASSERT_EQ(stat("/etc/passwd", &status), 0);
    // With the owner's write bit set, the read-only attribute below must come from what this user
    // may do and not from the mode bits alone.
    ASSERT_NE(status.st_mode & S_IWUSR, 0u);  // writable by its owner, who is not us
    WIN32_FIND_DATAA data;
    FindHandle handle = FindFirstFileA("/etc/passwd", &data);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(data.dwFileAttributes, unsigned(FILE_ATTRIBUTE_READONLY));
    FindClose(handle);
}

}  // namespace
