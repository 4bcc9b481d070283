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

}  // namespace
