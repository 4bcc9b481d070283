// One instance per user: the lock file's claim, the question before a second instance, and
// what each answer does.
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MessageRecorder.h"
#include "main/SingleInstance.h"
#include "TempDir.h"

namespace {

class SingleInstance : public ::testing::Test {
protected:
    // The lock file lives in the runtime folder, so a folder for each test keeps it apart from an
    // instance the user has running.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1); }
    void TearDown() override
    {
        // The claim is held by the process and not by this object, so without the release it would
        // last into the next test.
        ReleaseSingleInstance();
        if (other >= 0)
            close(other);
    }
    // Another instance: a second open file description holding the lock.
    void HoldElsewhere()
    {
        // O_CREAT is needed because no instance has made the lock file in this new folder yet.
        other = open(SingleInstanceLockPath("Sifton").c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    }

    TempDir dir;
    MessageRecorder boxes;
    int other = -1;
};

TEST_F(SingleInstance, FirstInstanceRunsWithoutAQuestionAndHoldsTheClaim)
{
    EXPECT_EQ(SingleInstanceLockPath("Sifton"), dir / "Sifton.lock");
    EXPECT_TRUE(ClaimSingleInstance("Sifton", false));
    EXPECT_EQ(boxes.Count(), 0u);
    int probe = open((dir / "Sifton.lock").c_str(), O_RDWR);
    // LOCK_NB makes the attempt fail at once where it would otherwise wait forever for a lock this
    // same process holds. The same descriptor succeeds after the release.
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
    ReleaseSingleInstance();
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0);
    close(probe);
}

TEST_F(SingleInstance, SecondInstanceAsksAndNoEndsIt)
{
    HoldElsewhere();
    boxes.Answer({IDNO});
    EXPECT_FALSE(ClaimSingleInstance("Sifton", false));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "An instance of Sifton is already running. Do you wish to start another one?");
    EXPECT_EQ(boxes.messages[0].caption, "Sifton");
    // The mask picks out the buttons and the default button, so the icon may change without
    // failing the test.
    EXPECT_EQ(boxes.messages[0].style & (MB_TYPEMASK | MB_DEFMASK), unsigned(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_EQ(boxes.messages[0].owner, nullptr);

    // Nobody answering takes the default: No.
    EXPECT_FALSE(ClaimSingleInstance("Sifton", false));
    boxes.Answer({IDYES});
    // Yes lets the instance run although the lock is still held elsewhere, so a true result does
    // not prove that this process owns the lock.
    EXPECT_TRUE(ClaimSingleInstance("Sifton", false));
}

TEST_F(SingleInstance, LockFileThatCannotBeOpenedEndsWithAMessage)
{
    // A link to a missing target takes the lock file's place, so opening fails before any locking.
    // That ends in a plain message, not in the question about a second instance.
    ASSERT_EQ(symlink("/nonexistent", (dir / "Sifton.lock").c_str()), 0);
    EXPECT_FALSE(ClaimSingleInstance("Sifton", false));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Could not create an instance of Sifton. Is this process already running?");
}

}  // namespace
