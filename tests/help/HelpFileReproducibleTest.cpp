// The help compiler stamps the help file with the time of day and leaves a few bytes as its
// stack held them: run with its clock fixed (as the package build runs it), two compilations
// of the same sources give the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

const std::string kClock = std::string(SIFTON_BUILD_DIR) + "/sifton_fixed_clock";
const std::string kProject = std::string(SIFTON_SOURCE_DIR) + "/help/Sifton.hhp";

TEST(HelpFileReproducible, TwoCompilationsWithTheClockFixedAreAlike)
{
    TempDir first, second;
    for (TempDir* dir : {&first, &second}) {
        const ProgramRun run = RunCommand({kClock, "1700000000", "chmcmd", kProject}, dir->Path());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
    const std::string bytes = ReadFileBytes(first / "Sifton.chm");
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(bytes == ReadFileBytes(second / "Sifton.chm")) << "the two help files differ";
}

TEST(HelpFileReproducible, TheClockToolPassesOnTheCommandsStatusAndRefusesABadTime)
{
    TempDir dir;
    const struct {
        std::vector<std::string> command;
        int status;
    } cases[] = {
        {{kClock, "0", "sh", "-c", "exit 3"}, 3},
        {{kClock, "0", "sh", "-c", "kill -TERM $$"}, 128 + 15},
        {{kClock, "yesterday", "true"}, 2},
        {{kClock, "0", "/nonexistent/program"}, 127},
        {{kClock, "0"}, 2},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunCommand(c.command, dir.Path());
        EXPECT_EQ(run.status, c.status) << c.command.back() << "\n" << run.err;
    }
}

}  // namespace
