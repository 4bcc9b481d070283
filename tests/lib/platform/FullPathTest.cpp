/*
 * Checks how a typed path becomes an absolute one: the current directory goes in front,
 * backslashes count as slashes, and dots, doubled slashes and a trailing slash are worked away in
 * the text. The fixture moves the process into a temporary folder, so the expected paths are built
 * from where it stands. A second group checks how the folder is cut from a file's path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "TempDir.h"
#include "platform/FullPath.h"

namespace {

// Runs the test inside a fresh directory and goes back afterwards.
class FullPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be read before chdir: TearDown goes back there.
        ASSERT_TRUE(CurrentDirectory(previous));
        ASSERT_EQ(chdir(temp.MakeDir("a/b").c_str()), 0);
        ASSERT_TRUE(CurrentDirectory(here));  // as the system spells it, links resolved
        parent = here.substr(0, here.rfind('/'));
    }
    void TearDown() override { ASSERT_EQ(chdir(previous.c_str()), 0); }

    TempDir temp;
    std::string previous;
    std::string here;
    std::string parent;
};

TEST_F(FullPath, AppliesTheCurrentDirectoryAndResolvesDotsByText)
{
    std::filesystem::create_directory_symlink(temp / "a", here + "/link");  // a link to the parent
    const struct {
        const char* typed;
        std::string full;
    } cases[] = {
        {"", here},
        {".", here},
        {"x", here + "/x"},
        {"x/", here + "/x"},
        {"./x/./y", here + "/x/y"},
        {"x//y", here + "/x/y"},
        {"x/../y", here + "/y"},
        {"..", parent},
        {"x\\y\\", here + "/x/y"},
        {"..\\z", parent + "/z"},
        // ".." after a link takes the link's name away; it does not go to the target's parent.
        {"link/..", here},
        {"/", "/"},
        {"/..", "/"},
        {"//usr///lib/", "/usr/lib"},
        {"\\usr\\lib", "/usr/lib"},
        {"/usr/../../etc", "/etc"},
    };
    for (const auto& c : cases) {
        std::string full;
        ASSERT_TRUE(FullPathName(c.typed, full)) << c.typed;
        EXPECT_EQ(full, c.full) << "typed '" << c.typed << "'";
    }
}

TEST_F(FullPath, HasNoLengthLimit)
{
    std::string longName(3000, 'n');
    std::string full;
    // The text is 6004 bytes, past Linux's PATH_MAX of 4096, and its names are too long to exist
    // on disk, so neither a fixed buffer nor a lookup would do; the ".." takes the second name
    // away.
    ASSERT_TRUE(FullPathName(longName + "/" + longName + "/..", full));
    EXPECT_EQ(full, here + "/" + longName);
}

}  // namespace

namespace {

TEST(FolderOf, IsThePathUpToItsLastSlash)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"user.reg", "."},
        {"/user.reg", "/"},
        {"/", "/"},
        {"/home/u/.config/user.reg", "/home/u/.config"},
        {"conf/user.reg", "conf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

}  // namespace
