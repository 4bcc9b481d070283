/*
 * Exercises the replacement of a file by a newly written one, against real files in a temporary
 * folder. A FileRewrite is given the path, then the status of the file as it was read, then a
 * temporary file is opened, written and committed, optionally with a backup; the calls must come
 * in this order. The calls that can fail return 0 or an errno, and FailedStep tells where it went
 * wrong. SetRewriteFault installs a hook that is called at the steps, which lets a test act in the
 * middle of a commit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"
#include "platform/FileRewrite.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

Names NamesIn(const TempDir& dir)
{
    Names names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    // lstat describes a link itself and does not follow it. If the call fails, the zeroed
    // structure is returned.
    lstat(path.c_str(), &info);
    return info;
}

// Rewrites `path` as a replacement run does: the source is the file as read.
int Rewrite(const std::string& path, const std::string& content, const std::string& backup = {})
{
    FileRewrite rewrite(path);
    int read = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The descriptor serves just to take the status and is closed before the rewrite starts. A
    // file that cannot be opened leaves the source unset.
    if (read >= 0) {
        struct stat info;
        fstat(read, &info);
        rewrite.SetSource(info);
        close(read);
    }
    // The first error ends the rewrite, so Commit is reached only with the whole content written.
    if (int error = rewrite.OpenUnnamed(kTempPrefix))
        return error;
    if (int error = rewrite.Write(content))
        return error;
    return rewrite.Commit(backup);
}

class FileRewriteTest : public ::testing::Test {
protected:
    // The hook outlives a test that an assertion has ended, and it may refer to locals of that
    // test, so it is cleared here as well.
    void TearDown() override { SetRewriteFault({}); }
    TempDir dir;
};

// What another program does to the file at a step of a rewrite: run at exactly that step
// through the seam, once. The rewrite must then leave the file as the other program left it
// and report the step, or, where the other program touched another file, go ahead.
TEST_F(FileRewriteTest, AChangeByAnotherProgramAtAnyStepIsNeverOverwritten)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> act;
        std::string after;  // a.txt afterwards; empty: the rewrite goes ahead
    };
    // The acts change different things: an append and a truncation keep the inode and alter the
    // size, while a save by rename and a swap for a link put another inode under the name. The
    // rewrite of b.txt leaves a.txt alone and must not count as a change.
    const Case cases[] = {
        {"a second rewrite of the same file", [](const TempDir& d) { Rewrite(d / "a.txt", "second\n"); }, "second\n"},
        {"a rewrite of another file of the folder", [](const TempDir& d) { Rewrite(d / "b.txt", "new b\n"); }, ""},
        {"an append",
         [](const TempDir& d) {
             int fd = open((d / "a.txt").c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(write(fd, "more\n", 5), 5);
             close(fd);
         },
         "old a\nmore\n"},
        {"a save by rename",
         [](const TempDir& d) {
             d.Write("save.tmp", "saved\n");
             fs::rename(d / "save.tmp", d / "a.txt");
         },
         "saved\n"},
        {"a truncation", [](const TempDir& d) { ASSERT_EQ(truncate((d / "a.txt").c_str(), 0), 0); }, "-"},
        {"a swap for a link",
         [](const TempDir& d) {
             fs::remove(d / "a.txt");
             fs::create_symlink("secret", d / "a.txt");
         },
         "secret\n"},
    };
    for (const Case& c : cases) {
        for (RewriteStep at : {RewriteStep::Name, RewriteStep::Backup, RewriteStep::Rename}) {
            for (bool backup : {false, true}) {
                // Without a backup there is no such step to act at, and the check of `done` below
                // would fail.
                if (at == RewriteStep::Backup && !backup)
                    continue;
                SCOPED_TRACE(std::string(c.name) + " at step " + std::to_string(static_cast<int>(at)) +
                             (backup ? " with a backup" : ""));
                // The acts can leave a link or changed contents behind, so each combination starts
                // from an emptied folder.
                fs::remove_all(dir.Path());
                fs::create_directories(dir.Path());
                dir.Write("a.txt", "old a\n");
                dir.Write("b.txt", "old b\n");
                dir.Write("secret", "secret\n");
                bool done = false;
                SetRewriteFault([&](RewriteStep step, std::uint64_t) {
                    if (step == at && !done) {
                        // Set before acting, because an act may itself run a rewrite that passes
                        // the same step and calls this hook again; otherwise it would recurse
                        // without end.
                        done = true;
                        c.act(dir);
                    }
                    return 0;
                });
                // The steps of Rewrite are spelled out here because FailedStep has to be asked of
                // the object afterwards. The status is taken before the other program acts, so it
                // describes the old a.txt.
                FileRewrite rewrite(dir / "a.txt");
                int read = open((dir / "a.txt").c_str(), O_RDONLY);
                struct stat info;
                fstat(read, &info);
                close(read);
                rewrite.SetSource(info);
                ASSERT_EQ(rewrite.OpenUnnamed(kTempPrefix), 0);
                ASSERT_EQ(rewrite.Write("new a\n"), 0);
                int error = rewrite.Commit(backup ? dir / "a.txt.bak" : std::string());
                SetRewriteFault({});
                // Without this, a step that is never reached would let the cases that go ahead
                // pass without testing anything.
                ASSERT_TRUE(done);
                // The link case points a.txt at this file, so its content shows that nothing was
                // written through the link.
                EXPECT_EQ(ReadFileBytes(dir / "secret"), "secret\n");
                if (c.after.empty()) {
                    EXPECT_EQ(error, 0);
                    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "new a\n");
                    EXPECT_EQ(ReadFileBytes(dir / "b.txt"), "new b\n");
                    continue;
                }
                // Wherever the change happened, it is reported as a failed verification and not as
                // a failure of the step it happened at.
                EXPECT_EQ(error, ESTALE);
                EXPECT_EQ(rewrite.FailedStep(), RewriteStep::Verify);
                // "-" stands for an emptied file, since an empty `after` already means that the
                // rewrite goes ahead.
                EXPECT_EQ(ReadFileBytes(dir / "a.txt"), c.after == "-" ? "" : c.after);
                Names expected{"a.txt", "b.txt", "secret"};
                EXPECT_EQ(NamesIn(dir), expected);  // no backup, no temporary file left
            }
        }
    }
}

TEST_F(FileRewriteTest, TheNewFileKeepsModeOwnerExtendedAttributesAndAccessList)
{
    const std::string a = dir.Write("a.txt", "old\n");
    chmod(a.c_str(), 0640);
    if (setxattr(a.c_str(), "user.origin", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    // The access list is checked where setfacl succeeds; otherwise the rest of the test still
    // runs.
    const bool acl = RunCommand({"setfacl", "-m", "u:nobody:rw", a}, dir.Path()).status == 0;
    const std::string aclBefore = acl ? RunCommand({"getfacl", "-cp", a}, dir.Path()).out : "";
    const struct stat before = StatOf(a);

    ASSERT_EQ(Rewrite(a, "new\n"), 0);
    EXPECT_EQ(ReadFileBytes(a), "new\n");
    const struct stat after = StatOf(a);
    // A different inode shows that a new file took the name and the old one was not overwritten in
    // place.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // getxattr does not end the value with a zero byte; the zeroed buffer does, so it can be
    // compared as a string.
    char value[16] = {};
    EXPECT_EQ(getxattr(a.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    if (acl) {
        // The group keeps its own rights; the access list's mask is not made the group's.
        EXPECT_EQ(RunCommand({"getfacl", "-cp", a}, dir.Path()).out, aclBefore);
        // With an access list, the group bits of st_mode show the mask: rw for nobody makes them 6
        // although the group itself has r. Copying the mode alone would thus give the group write
        // access.
        EXPECT_NE(aclBefore.find("user:nobody:rw-"), std::string::npos);
        EXPECT_NE(aclBefore.find("group::r--"), std::string::npos);
    }
}

// Links may be followed only when they belong to the user or to their target's owner.
TEST_F(FileRewriteTest, ALinkOfAnotherUserIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    struct Case {
        const char* name;
        uid_t linkOwner;
        uid_t targetOwner;
        bool followed;
    };
    const uid_t nobody = 65534;
    const Case cases[] = {
        {"the user's own link", 0, nobody, true},
        {"a link of the target's owner", nobody, nobody, true},
        {"another user's link to the user's file", nobody, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.Write("target", "old\n");
        ASSERT_EQ(chown(target.c_str(), c.targetOwner, 0), 0);
        // The link of the previous case has to go, or creating the new one would fail. In the
        // first case there is nothing to remove, which is not an error.
        fs::remove(dir / "link");
        fs::create_symlink("target", dir / "link");
        // lchown changes the owner of the link; chown would change the target.
        ASSERT_EQ(lchown((dir / "link").c_str(), c.linkOwner, 0), 0);
        FileRewrite rewrite(dir / "link");
        int error = rewrite.Open(kTempPrefix);
        if (!c.followed) {
            EXPECT_EQ(error, EPERM);
            EXPECT_EQ(rewrite.FailedStep(), RewriteStep::Link);
            EXPECT_EQ(ReadFileBytes(target), "old\n");
            continue;
        }
        ASSERT_EQ(error, 0);
        ASSERT_EQ(rewrite.Write("new\n"), 0);
        ASSERT_EQ(rewrite.Commit(), 0);
        // A followed link stays a link, and it is its target that is replaced, with the target's
        // owner kept although root writes it.
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
        EXPECT_EQ(ReadFileBytes(target), "new\n");
        EXPECT_EQ(StatOf(target).st_uid, c.targetOwner);
    }
    EXPECT_EQ(NamesIn(dir), (Names{"link", "target"}));
}

// Clean-up removes our own leftovers only: never a temporary file a rewrite still holds, nor
// another user's file or a link of that name.
TEST_F(FileRewriteTest, OnlyStaleTemporaryFilesOfOursAreRemoved)
{
    dir.Write("a.txt", "old\n");
    FileRewrite running(dir / "a.txt");
    // Open gives the temporary file a name from the start, which this test needs in order to offer
    // that file for removal.
    ASSERT_EQ(running.Open(kTempPrefix), 0);
    ASSERT_TRUE(IsTemporaryName(fs::path(running.TempPath()).filename().string()));
    EXPECT_FALSE(RemoveStaleTemporary(running.TempPath()));

    const std::string stale = dir.Write(std::string(kTempPrefix) + "Ab12Cd", "left by a killed run");
    const std::string old = dir.Write(kOldTempName, "left by an older version");
    fs::create_symlink("a.txt", dir / (std::string(kTempPrefix) + "link00"));
    EXPECT_TRUE(RemoveStaleTemporary(stale));
    EXPECT_TRUE(RemoveStaleTemporary(old));
    EXPECT_FALSE(RemoveStaleTemporary(dir / (std::string(kTempPrefix) + "link00")));
    // Giving a file away takes root. It is deleted by the test itself so that the final listing is
    // the same for every user.
    if (geteuid() == 0) {
        const std::string theirs = dir.Write(std::string(kTempPrefix) + "theirs", "");
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(RemoveStaleTemporary(theirs));
        fs::remove(theirs);
    }
    // The refused removal must leave the running rewrite able to finish.
    ASSERT_EQ(running.Write("new\n"), 0);
    ASSERT_EQ(running.Commit(), 0);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "new\n");
    EXPECT_EQ(NamesIn(dir), (Names{std::string(kTempPrefix) + "link00", "a.txt"}));
}

// Where a hard link cannot be made, the backup is a copy with the original's bytes, mode and time.
TEST_F(FileRewriteTest, ACopiedBackupIsTheOriginalInFull)
{
    const std::string a = dir.Write("a.txt", std::string(300000, 'o'));
    chmod(a.c_str(), 0604);
    // The first entry is the access time and the second the modification time, each in seconds and
    // nanoseconds. The odd 7 nanoseconds show that the copy is not rounded to seconds.
    const timespec times[2] = {{1000, 5}, {2000, 7}};
    utimensat(AT_FDCWD, a.c_str(), times, 0);
    ASSERT_EQ(CopyFileWhole(a, dir / "a.txt.bak"), 0);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt.bak"), std::string(300000, 'o'));
    const struct stat copy = StatOf(dir / "a.txt.bak");
    EXPECT_EQ(copy.st_mode & 07777, 0604u);
    EXPECT_EQ(copy.st_mtim.tv_sec, 2000);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 7);
    EXPECT_EQ(CopyFileWhole(a, dir / "a.txt.bak"), EEXIST);  // never over an existing file
}

}  // namespace
