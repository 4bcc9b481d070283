// The program SFInstal as an installation runs it: without arguments, on a console without a
// display, started from any folder: it works on its own folder and logs to the user's state
// folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallProgram, AnIncompleteFolderIsLoggedAndTheMessageGoesToStandardError)
{
    TempDir dir;
    const std::string folder = dir.MakeDir("prefix/lib/sifton");
    const std::string elsewhere = dir.MakeDir("elsewhere");
    const std::string emptyPath = dir.MakeDir("nothing-here");
    fs::copy_file(std::string(SIFTON_BUILD_DIR) + "/SFInstal", folder + "/SFInstal");
    dir.Write("prefix/lib/sifton/shlwapi_.dll", "library");
    dir.Write("prefix/lib/sifton/HH.EXE", "viewer");
    dir.Write("prefix/lib/sifton/SFUninst.exe", "left over");
    // Files of those names in the folder it is started from are not the installation's.
    for (const char* name : {"SFUninst.exe", "shlwapi_.dll", "HHCTRL.OCX", "SiftonInstallErrors.log"})
        dir.Write("elsewhere/" + std::string(name), "someone else's");

    const ProgramRun run = RunCommand({folder + "/SFInstal"}, elsewhere,
                                      {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=" + (dir / "config"),
                                       "XDG_STATE_HOME=" + (dir / "state"), "PATH=" + emptyPath});

    const std::string logPath = dir / "state/Marrowby/Sifton/SiftonInstallErrors.log";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Sifton: Errors were found in the installation process. Please check the log file:\n\"" +
                           logPath + "\"\n");
    const std::string log = ReadFileBytes(logPath);
    EXPECT_NE(log.find("Sifton's Help viewer - \"HHCTRL.OCX\"\nWithout this, Sifton's Help will not work. Run the "
                       "installation step again to bring it back: cmake --install <build folder> --prefix " +
                       (dir / "prefix") + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("run the install program \"" + folder + "/SFInstal\" again\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\r'), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(folder + "/shlwapi.dll"));
    EXPECT_FALSE(fs::exists(folder + "/shlwapi_.dll"));
    EXPECT_FALSE(fs::exists(folder + "/SFUninst.exe"));
    for (const char* name : {"SFUninst.exe", "shlwapi_.dll", "HHCTRL.OCX", "SiftonInstallErrors.log"})
        EXPECT_EQ(ReadFileBytes(elsewhere + "/" + name), "someone else's") << name;
    EXPECT_FALSE(fs::exists(dir / "config/Marrowby/user.reg")) << "no settings, nothing to seed";
}

// Started from the desktop (a display, no controlling terminal) it shows its one message in a
// box, and ends cleanly once the box is answered.
TEST(InstallProgram, StartedFromTheDesktopItShowsOneBoxAndEndsCleanly)
{
    TempDir dir;
    const std::string folder = dir.MakeDir("program");
    fs::copy_file(std::string(SIFTON_BUILD_DIR) + "/SFInstal", folder + "/SFInstal");
    const std::string script =
        "setsid \"$0\" > \"$1\" 2>&1 < /dev/null &\n"
        "pid=$!\n"
        "for i in $(seq 100); do xdotool search --name '^Sifton$' > /dev/null 2>&1 && break; sleep 0.1; done\n"
        "xdotool search --name '^Sifton$' > \"$1.windows\" 2>/dev/null\n"
        "xdotool key Return\n"
        "wait $pid\n";
    const ProgramRun run = RunCommand({"sh", SIFTON_SOURCE_DIR "/tests/support/x11/with-own-display.sh", "sh", "-c", script, folder + "/SFInstal", dir / "out"},
                                      dir.Path(),
                                      // The X11 and font libraries' own allocations are not
                                      // this test's concern (in the sanitizer build).
                                      {"QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                                       "XDG_STATE_HOME=" + (dir / "state"),
                                       "XDG_CONFIG_HOME=" + (dir / "config"), "XDG_RUNTIME_DIR=" + dir.MakeDir("run")});
    EXPECT_EQ(run.status, 0) << "SFInstal did not end cleanly\n" << run.out << run.err << ReadFileBytes(dir / "out");
    EXPECT_NE(ReadFileBytes(dir / "out.windows"), "") << "no box was shown";
    EXPECT_EQ(ReadFileBytes(dir / "out").find("Errors were found"), std::string::npos) << "not on standard error";
    EXPECT_TRUE(fs::exists(dir / "state/Marrowby/Sifton/SiftonInstallErrors.log"));
}

}  // namespace
