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
#include "TempStateHome.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using Args = SfgrepArgs;

TEST(SfgrepReplace, ListsTheChangesAndSettlesTheBackups)
{
    TempStateHome state;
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
    EXPECT_EQ(run.out, "2 file(s) restored\n***** CHANGES ROLLED BACK! *****\n");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "a cat\r\nno\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "sub/b.txt"), "cat\n");

    run = Sfgrep(dir, {"-S", "cat", "-R", "dog", "-B"});
    EXPECT_EQ(run.status, 0);
    run = Sfgrep(dir, {"-K"});
    EXPECT_EQ(run.out, "1 backup(s) deleted\n***** CHANGES COMMITTED! *****\n");
    EXPECT_FALSE(fs::exists(dir / "a.txt.SiftonBak"));
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "a dog\r\nno\r\n");

    EXPECT_EQ(Sfgrep(dir, {"-S", "zebra", "-R", "dog"}).status, 1);
    EXPECT_EQ(Sfgrep(dir, {"-K", "-U"}).status, 2);
    dir.Write("nul.txt", std::string(130, 'h') + "\ndog\0\n"s);
    run = Sfgrep(dir, {"-S", "dog", "-R", "cat", "-F", "nul.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("has not been changed: line 2 holds a NUL byte"), std::string::npos);
}

// A line the library does not decide in time leaves its file as it was, with a line that says
// so; the run goes on with the next file and ends with status 2.
TEST(SfgrepReplace, ALineTheLibraryDoesNotDecideInTimeLeavesItsFileAsItWas)
{
    TempStateHome state;
    TempDir dir;
    const std::string slowText = "one x\nx" + std::string(3000, 'a') + "\nx\n";
    dir.Write("a/slow.txt", slowText);
    dir.Write("b/next.txt", "x marks\n");
    const auto start = std::chrono::steady_clock::now();
    ProgramRun run = Sfgrep(dir, {"-S", "\\(.*\\)*\\1\\1x", "-R", "y", "-O", "W", "-T", "0.3", "-P",
                                  dir / "a;" + dir / "b"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "*** \"" + dir / "a/slow.txt" + "\": the regular expression took too long on line 2 ***\n" +
                           dir / "b/next.txt (ascii, Unix)\n1\tx marks\n1\ty marks\n\n"
                           "----2 match(es) found in 2 file(s), and 1 substitutions made. 2 file(s) searched----\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFileBytes(dir / "a/slow.txt"), slowText);
    EXPECT_EQ(ReadFileBytes(dir / "b/next.txt"), "y marks\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a"), fs::directory_iterator()), 1);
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

// What sfgrep -R writes and says: empty matches insert, groups with -G (a group the search text
// lacks stops the run before anything is touched), a match in a line longer than the reader's
// limit leaves the file as it was with status 2.
TEST(SfgrepReplace, RegularExpressionResults)
{
    struct Case {
        const char* name;
        std::string before;
        SfgrepArgs args;
        std::string after;
        int status;
        const char* said;  // on standard output or standard error
    };
    const std::string longLine = std::string(8189, 'a') + "foo\n";
    const Case cases[] = {
        {"empty matches", "banana split\n", {"-S", "a*", "-O", "W", "-R", ""}, "bnn split\n", 0,
         "and 10 substitutions made"},
        {"groups", "abb ab a\n", {"-S", "\\(a\\)\\(b*\\)", "-O", "W", "-R", "\\2\\1", "-G"}, "bba ba a\n", 0,
         "1\tbba ba a"},
        {"a group too many", "abb\n", {"-S", "\\(a\\)", "-O", "W", "-R", "\\2", "-G"}, "abb\n", 2,
         "refers to group \\2"},
        {"without -G the text as typed", "abb\n", {"-S", "\\(a\\)", "-O", "W", "-R", "\\1"}, "\\1bb\n", 0, ""},
        {"a match across the cut", "foo\n" + longLine, {"-S", "foo", "-R", "bar"}, "foo\n" + longLine, 2,
         "line 2 is longer than 8191 characters"},
        {"line break in a file without a line end", "1x2", {"-S", "x", "-R", "a\\nb", "-N"}, "1a\nb2", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempStateHome state;
        TempDir dir;
        const std::string file = dir.Write("a.txt", c.before);
        ProgramRun run = Sfgrep(dir, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(ReadFileBytes(file), c.after);
        EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
        if (std::string(c.name) == "a group too many") {
            EXPECT_EQ(run.out, "");  // refused before the run
        }
    }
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

// Killed at any moment, a run leaves every file with its old or its new content in full, also when
// a regular expression's lines are searched ahead on a thread of their own. The
// next run finishes the work and leaves nothing of its own behind; after a run that kept
// backups, the next run stops before touching anything, and undo brings back every original
// byte for byte.
TEST(SfgrepReplace, AKilledRunLosesNothing)
{
    TempStateHome state;
    const std::string program = std::string(SIFTON_BUILD_DIR) + "/sfgrep";
    const std::string oldText = "the cat sat\n" + std::string(3000, 'x') + "\nthe cat again\n";
    const std::string newText = "the dog sat\n" + std::string(3000, 'x') + "\nthe dog again\n";
    std::mt19937 random(1213);
    // In memory, where flushing costs nothing, the kill falls anywhere in the run.
    if (access("/dev/shm", W_OK) == 0)
        setenv("TMPDIR", "/dev/shm", 1);
    for (int round = 0; round < 6; ++round) {
        const bool backups = round % 2;
        const char* pattern = round / 2 == 1 ? "c[a]t" : "cat";
        const char* options = round / 2 == 1 ? "CW" : "C";
        TempDir dir;
        for (int i = 0; i < 1000; ++i)
            dir.Write("d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt", oldText);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(program.c_str(), "sfgrep", "-S", pattern, "-R", "dog", "-P", dir.Path().c_str(), "-O", options,
                  backups ? "-B" : "-N", static_cast<char*>(nullptr));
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
        auto countFiles = [&](const std::string& wanted) {
            int files = 0;
            for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
                if (entry.is_directory())
                    continue;
                ++files;
                EXPECT_EQ(entry.path().extension(), ".txt") << entry.path();
                EXPECT_TRUE(ReadFileBytes(entry.path().string()) == wanted) << entry.path();
            }
            return files;
        };
        ProgramRun rerun = Sfgrep(dir, {"-S", pattern, "-R", "dog", "-O", options});
        // Files changed by a run that kept backups and was killed before it ended: their backups
        // are the only way back. A run that changed every file may also have ended its work, or
        // even exited, before the kill; then the next run settles it.
        if (backups && changed > 0 && changed < 1000 && WIFSIGNALED(status)) {
            EXPECT_EQ(rerun.status, 2);
        }
        if (rerun.status == 2) {
            EXPECT_NE(rerun.err.find("was not finished"), std::string::npos) << rerun.err.substr(0, 300);
            EXPECT_EQ(rerun.out, "");
            ProgramRun undo = Sfgrep(dir, {"-U", "-O", "C"});
            EXPECT_LE(undo.status, 1) << undo.err.substr(0, 300);
            EXPECT_EQ(undo.err, "");
            EXPECT_EQ(countFiles(oldText), 1000);
            rerun = Sfgrep(dir, {"-S", pattern, "-R", "dog", "-O", options});
        }
        EXPECT_LE(rerun.status, 1) << rerun.err.substr(0, 300);
        EXPECT_EQ(countFiles(newText), 1000);
        std::printf("round %d: %d of 1000 files rewritten before the kill\n", round, changed);
    }
}

// Undo and commit say what they did, with status 0 when they did something, 1 when there was
// nothing to do and 2 on an error; only backups that a run recorded are touched.
TEST(SfgrepReplace, UndoAndCommitSayWhatTheyDid)
{
    TempStateHome state;
    TempDir dir;
    dir.Write("a.txt", "cat\n");
    dir.Write("notes.SiftonBak", "the user's own");
    dir.Write("notes", "the user's notes");
    struct Step {
        SfgrepArgs args;
        int status;
        std::string out;
    };
    const Step steps[] = {
        {{"-S", "zebra", "-R", "dog", "-B"}, 1, ""},
        {{"-U"}, 1, "0 file(s) restored\n"},
        {{"-K"}, 1, "0 backup(s) deleted\n"},
        {{"-S", "cat", "-R", "dog", "-B", "-F", "*.txt"}, 0, ""},
        {{"-U", "-P", "nowhere"}, 2, "0 file(s) restored\n"},
        {{"-U"}, 0, "1 file(s) restored\n***** CHANGES ROLLED BACK! *****\n"},
        {{"-U"}, 1, "0 file(s) restored\n"},
    };
    for (const Step& step : steps) {
        ProgramRun run = Sfgrep(dir, step.args);
        std::string line;
        for (const std::string& a : step.args)
            line += a + " ";
        EXPECT_EQ(run.status, step.status) << line << run.err;
        if (step.args[0] == "-U" || step.args[0] == "-K") {
            EXPECT_EQ(run.out, step.out) << line;
        }
        EXPECT_EQ(ReadFileBytes(dir / "notes.SiftonBak"), "the user's own") << line;
        EXPECT_EQ(ReadFileBytes(dir / "notes"), "the user's notes") << line;
    }
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "cat\n");
    EXPECT_FALSE(fs::exists(dir / "a.txt.SiftonBak"));
}

// A rewrite killed before its file was in place leaves its temporary file; undoing or committing
// the run takes it away with the backups, as the next replacement would.
TEST(SfgrepReplace, UndoAndCommitTakeAwayTheFileAKilledRewriteLeft)
{
    TempStateHome state;
    TempDir dir;
    dir.Write("a.txt", "cat\n");
    for (const char* settle : {"-U", "-K"}) {
        const std::string stale = dir.Write("sub/_MB__vv_.Xy12Zq", "half written");
        ProgramRun run = Sfgrep(dir, {settle, "-O", "C"});
        EXPECT_EQ(run.status, 1) << settle << run.err;
        EXPECT_FALSE(fs::exists(stale)) << settle;
        EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "cat\n");
    }
}

// Two runs at once in one folder, over disjoint and over the same files: no file ever holds
// another file's content, and a run that reports success committed every file it changed.
TEST(SfgrepReplace, TwoRunsAtOnceNeverMixFiles)
{
    const std::string program = std::string(SIFTON_BUILD_DIR) + "/sfgrep";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (int round = 0; std::chrono::steady_clock::now() < until || round < 2; ++round) {
        const bool same = round % 2;
        TempDir dir;
        auto content = [](int i, const char* word) {
            return "file " + std::to_string(i) + " " + word + "\n" + std::string(static_cast<std::size_t>(i % 7) * 900, 'x') +
                   "\n";
        };
        for (int i = 0; i < 200; ++i)
            dir.Write((i % 2 ? "a" : "b") + std::to_string(i) + ".txt", content(i, "cat"));
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            children[c] = fork();
            ASSERT_GE(children[c], 0);
            if (children[c] == 0) {
                int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execl(program.c_str(), "sfgrep", "-S", "cat", "-R", "dog", "-P", dir.Path().c_str(), "-F",
                      same ? "*.txt" : c ? "a*.txt" : "b*.txt", static_cast<char*>(nullptr));
                _exit(127);
            }
        }
        int statuses[2];
        for (int c = 0; c < 2; ++c) {
            waitpid(children[c], &statuses[c], 0);
            ASSERT_TRUE(WIFEXITED(statuses[c]));
        }
        for (int i = 0; i < 200; ++i) {
            const std::string name = dir / ((i % 2 ? "a" : "b") + std::to_string(i) + ".txt");
            const std::string now = ReadFileBytes(name);
            ASSERT_TRUE(now == content(i, "cat") || now == content(i, "dog")) << name << " holds " << now.substr(0, 20);
            // A run that says it did all its work did it.
            if (!same && WEXITSTATUS(statuses[i % 2]) == 0) {
                EXPECT_EQ(now, content(i, "dog")) << name;
            }
        }
        if (same && WEXITSTATUS(statuses[0]) == 0 && WEXITSTATUS(statuses[1]) == 0) {
            for (int i = 0; i < 200; ++i)
                EXPECT_EQ(ReadFileBytes(dir / ((i % 2 ? "a" : "b") + std::to_string(i) + ".txt")), content(i, "dog"));
        }
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
            ++files;
        EXPECT_EQ(files, 200);  // nothing of ours left behind
    }
}

// The files waiting for their common commit hold a descriptor each: a low limit makes the
// batches smaller, never a file fail.
TEST(SfgrepReplace, ALowLimitOfOpenFilesFailsNoFile)
{
    TempDir dir;
    for (int i = 0; i < 300; ++i)
        dir.Write("d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt", "cat\n");
    const std::string program = std::string(SIFTON_BUILD_DIR) + "/sfgrep";
    ProgramRun run = RunCommand({"sh", "-c", "ulimit -n 64 && exec \"$0\" -S cat -R dog -O C", program}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err.substr(0, 500);
    EXPECT_EQ(run.err, "");
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(ReadFileBytes(dir / ("d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt")), "dog\n");
}

// Runs sfgrep as the unprivileged user nobody (the test runs as root).
ProgramRun SfgrepAsNobody(const TempDir& dir, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     std::string(SIFTON_BUILD_DIR) + "/sfgrep"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command, dir.Path(), {"XDG_STATE_HOME=" + dir / "nobody-state", "HOME=" + dir.Path()});
}

bool NobodyCanRunSfgrep(const TempDir& dir)
{
    return geteuid() == 0 && SfgrepAsNobody(dir, {"--version"}).status == 0;
}

// What an unprivileged user's run may not do, and what it must not stumble over.
TEST(SfgrepReplace, AnotherUsersFilesInASharedFolder)
{
    TempDir dir;
    chmod(dir.Path().c_str(), 01777);  // a shared folder with the sticky bit
    if (!NobodyCanRunSfgrep(dir))
        GTEST_SKIP() << "needs root and a build that the user nobody can run";
    // Root's file that anybody may write: a rewrite by nobody would make it nobody's.
    const std::string rootsFile = dir.Write("roots.txt", "cat\n");
    chmod(rootsFile.c_str(), 0666);
    // Root's leftover that nobody cannot delete does not make every later run fail.
    dir.Write("f.txt.SiftonBak", "old\n");
    const std::string mine = dir.Write("mine.txt", "cat\n");
    ASSERT_EQ(chown(mine.c_str(), 65534, 65534), 0);

    ProgramRun run = SfgrepAsNobody(dir, {"-S", "cat", "-R", "dog", "-F", "roots.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE((run.out + run.err).find("The owner and group of \"" + dir / "roots.txt" +
                                       "\" could not be kept; it has not been changed"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(ReadFileBytes(rootsFile), "cat\n");
    struct stat info;
    ASSERT_EQ(stat(rootsFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);

    EXPECT_EQ(SfgrepAsNobody(dir, {"-S", "zebra", "-R", "dog", "-F", "*.txt"}).status, 1);
    run = SfgrepAsNobody(dir, {"-S", "cat", "-R", "dog", "-B", "-F", "mine.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(mine), "dog\n");
    EXPECT_EQ(SfgrepAsNobody(dir, {"-U"}).status, 0);
    EXPECT_EQ(ReadFileBytes(mine), "cat\n");
    EXPECT_EQ(ReadFileBytes(dir / "f.txt.SiftonBak"), "old\n");
}

// Root working in a folder another user can write: links and backups planted there are not
// turned against root's files.
TEST(SfgrepReplace, RootIsNotLedByAnotherUsersLinks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempStateHome state;
    TempDir dir;
    TempDir secret;
    const std::string rootOnly = secret.Write("shadow", "root's secret cat\n");
    chmod(rootOnly.c_str(), 0600);
    chmod(dir.Path().c_str(), 01777);
    fs::create_symlink(rootOnly, dir / "evil");
    ASSERT_EQ(lchown((dir / "evil").c_str(), 65534, 65534), 0);
    const std::string planted = dir.Write("evil.SiftonBak", "planted\n");
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);

    ProgramRun run = Sfgrep(dir, {"-S", "cat", "-R", "dog"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("\"" + dir / "evil" + "\" is reached through a symbolic link of another user; it has not "
                           "been changed"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Sfgrep(dir, {"-U"}).status, 1);
    EXPECT_EQ(Sfgrep(dir, {"-K"}).status, 1);
    EXPECT_EQ(ReadFileBytes(rootOnly), "root's secret cat\n");
    EXPECT_EQ(ReadFileBytes(planted), "planted\n");
    EXPECT_TRUE(fs::is_symlink(dir / "evil"));
}

}  // namespace
