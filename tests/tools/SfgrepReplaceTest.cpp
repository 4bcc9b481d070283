#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "RunProgram.h"
#include "SfgrepRun.h"
#include "TempDir.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using Args = SfgrepArgs;

TEST(SfgrepReplace, ListsTheChangesAndSettlesTheBackups)
{
    TempDir dir;
    dir.Write("a.txt", "a cat\r\nno\r\n");
    dir.Write("sub/b.txt", "cat\n");
    ProgramRun run = Sfgrep(dir, {"-S", "cat", "-R", "dog\\nx", "-N", "-B", "-O", "C"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, dir / "a.txt\n1\ta cat\n1\ta dog\nx\n" + dir / "sub/b.txt (ascii, Unix)\n1\tcat\n1\tdog\nx\n\n"
                           "----2 match(es) found in 2 file(s), and 2 substitutions made. 2 file(s) searched----\n");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "a dog\r\nx\r\nno\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt.SiftonBak"), "a cat\r\nno\r\n");

    run = Sfgrep(dir, {"-U", "-O", "C"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "***** CHANGES ROLLED BACK! *****\n");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "a cat\r\nno\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "sub/b.txt"), "cat\n");

    run = Sfgrep(dir, {"-S", "cat", "-R", "dog", "-B"});
    EXPECT_EQ(run.status, 0);
    run = Sfgrep(dir, {"-K"});
    EXPECT_EQ(run.out, "***** CHANGES COMMITTED! *****\n");
    EXPECT_FALSE(fs::exists(dir / "a.txt.SiftonBak"));
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "a dog\r\nno\r\n");

    EXPECT_EQ(Sfgrep(dir, {"-S", "zebra", "-R", "dog"}).status, 1);
    EXPECT_EQ(Sfgrep(dir, {"-K", "-U"}).status, 2);
    dir.Write("nul.txt", std::string(130, 'h') + "\ndog\0\n"s);
    run = Sfgrep(dir, {"-S", "dog", "-R", "cat", "-F", "nul.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("has not been changed: line 2 holds a NUL byte"), std::string::npos);
}

// "Ascii files only" changes how files are searched, never how a rewrite writes them: a line
// break put in by the replacement takes the file's own line end.
TEST(SfgrepReplace, AsciiFilesOnlyKeepsEachFilesLineEnds)
{
    TempDir dir;
    dir.Write("unix.txt", "a cat\nno\n");
    dir.Write("dos.txt", "a cat\r\nno\r\n");
    ProgramRun run = Sfgrep(dir, {"-S", "cat", "-R", "dog\\nx", "-N", "-O", "O"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "unix.txt"), "a dog\nx\nno\n");
    EXPECT_EQ(ReadFileBytes(dir / "dos.txt"), "a dog\r\nx\r\nno\r\n");
}

// Only a file that would change must be writable (a file that grants nobody write permission
// is read-only for the superuser too); a read-only file with a match is refused and kept.
TEST(SfgrepReplace, OnlyAFileThatWouldChangeMustBeWritable)
{
    TempDir dir;
    const std::string unmatched = dir.Write("unmatched.txt", "nothing here\n");
    const std::string matched = dir.Write("matched.txt", "a cat\n");
    ASSERT_EQ(chmod(unmatched.c_str(), 0444), 0);
    ProgramRun run = Sfgrep(dir, {"-S", "zebra", "-R", "dog", "-F", "unmatched.txt"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "----0 match(es) found in 0 file(s), and 0 substitutions made. 1 file(s) searched----\n");
    ASSERT_EQ(chmod(matched.c_str(), 0444), 0);
    run = Sfgrep(dir, {"-S", "cat", "-R", "dog"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("File \"" + matched + "\" does not have write permission"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFileBytes(matched), "a cat\n");
}

// The switches that rewrite files are capitals only: a grep user's "-r" changes nothing.
TEST(SfgrepReplace, ASmallRIsRefusedAndChangesNothing)
{
    TempDir dir;
    const std::string file = dir.Write("a.txt", "foo\n");
    ProgramRun run = Sfgrep(dir, {"-S", "foo", "-r", "."});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("-O C"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("-R"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(file), "foo\n");
}

// Killed at any moment, a run leaves every file with its old or its new content in full, and
// the next run finishes the work and leaves nothing of its own behind.
TEST(SfgrepReplace, AKilledRunLosesNothing)
{
    const std::string program = std::string(SIFTON_BUILD_DIR) + "/sfgrep";
    const std::string oldText = "the cat sat\n" + std::string(3000, 'x') + "\nthe cat again\n";
    const std::string newText = "the dog sat\n" + std::string(3000, 'x') + "\nthe dog again\n";
    std::mt19937 random(1213);
    // In memory, where flushing costs nothing, the kill falls anywhere in the run.
    if (access("/dev/shm", W_OK) == 0)
        setenv("TMPDIR", "/dev/shm", 1);
    for (int round = 0; round < 6; ++round) {
        TempDir dir;
        for (int i = 0; i < 1000; ++i)
            dir.Write("d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt", oldText);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(program.c_str(), "sfgrep", "-S", "cat", "-R", "dog", "-P", dir.Path().c_str(), "-O", "C",
                  round % 2 ? "-B" : "-N", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 250)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        int changed = 0;
        for (int i = 0; i < 1000; ++i) {
            std::string content = ReadFileBytes(dir / ("d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt"));
            ASSERT_TRUE(content == oldText || content == newText) << "file " << i << " holds " << content.size()
                                                                  << " bytes";
            changed += content == newText;
        }
        ProgramRun rerun = Sfgrep(dir, {"-S", "cat", "-R", "dog", "-O", "C"});
        EXPECT_LE(rerun.status, 1) << rerun.err;
        int files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
            if (entry.is_directory())
                continue;
            ++files;
            ASSERT_EQ(entry.path().extension(), ".txt") << entry.path();
            ASSERT_EQ(ReadFileBytes(entry.path().string()), newText);
        }
        EXPECT_EQ(files, 1000);
        std::printf("round %d: %d of 1000 files rewritten before the kill\n", round, changed);
    }
}

}  // namespace
