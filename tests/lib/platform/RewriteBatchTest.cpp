#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/RewriteBatch.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Rewrites waiting for their commit share a folder and the temporary name, yet leave no entry
// in the folder (a killed process leaves nothing behind) until the commit puts them in place,
// with a backup where one is kept.
TEST(RewriteBatchTest, PendingRewritesOfOneFolderShowNothingUntilCommitted)
{
    TempDir dir;
    RewriteBatch batch(2, 1u << 20);
    for (const char* name : {"a.txt", "b.txt"}) {
        dir.Write(name, "old\n");
        auto rewrite = std::make_unique<FileRewrite>(dir / name);
        ASSERT_EQ(rewrite->OpenUnnamed("_tmp_"), 0);
        ASSERT_TRUE(rewrite->Unnamed());
        ASSERT_EQ(rewrite->Write(std::string("new ") + name), 0);
        ASSERT_EQ(batch.Add(rewrite, dir / name + ".bak", name[0] == 'a'), 0);  // b's backup is not kept
        EXPECT_FALSE(rewrite);
    }
    EXPECT_TRUE(batch.Full());
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "old\n");

    std::vector<std::string> done;
    batch.Commit([&](std::size_t index, const FileRewrite& rewrite, int error) {
        done.push_back(std::to_string(index) + " " + rewrite.Target() + " " + std::to_string(error));
    });
    EXPECT_EQ(done, (std::vector<std::string>{"0 " + dir / "a.txt" + " 0", "1 " + dir / "b.txt" + " 0"}));
    EXPECT_TRUE(batch.Empty());
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "new a.txt");
    EXPECT_EQ(ReadFileBytes(dir / "b.txt"), "new b.txt");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt.bak"), "old\n");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.txt", "a.txt.bak", "b.txt"}));
}

TEST(RewriteBatchTest, AbandonedRewritesLeaveTheOriginals)
{
    TempDir dir;
    dir.Write("a.txt", "old\n");
    {
        RewriteBatch batch;
        auto rewrite = std::make_unique<FileRewrite>(dir / "a.txt");
        ASSERT_EQ(rewrite->OpenUnnamed("_tmp_"), 0);
        ASSERT_EQ(rewrite->Write("new"), 0);
        ASSERT_EQ(batch.Add(rewrite, ""), 0);
    }  // never committed
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "old\n");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.txt"}));
}

}  // namespace
