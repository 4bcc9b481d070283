// The program SFInstal as an installation runs it: in its own folder, without arguments, on a
// console without a display.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallProgram, AnIncompleteFolderIsLoggedAndTheMessageGoesToStandardError)
{
    TempDir dir;
    const std::string folder = dir.MakeDir("program");
    const std::string emptyPath = dir.MakeDir("nothing-here");
    fs::copy_file(std::string(SIFTON_BUILD_DIR) + "/SFInstal", folder + "/SFInstal");
    dir.Write("program/shlwapi_.dll", "library");
    dir.Write("program/HH.EXE", "viewer");
    dir.Write("program/SFUninst.exe", "left over");

    const ProgramRun run = RunCommand({folder + "/SFInstal"}, folder,
                                      {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=" + (dir / "config"),
                                       "PATH=" + emptyPath});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Sifton: Errors were found in the installation process. Please check the log file:\n\"" +
                           folder + "/SiftonInstallErrors.log\"\n");
    const std::string log = ReadFileBytes(folder + "/SiftonInstallErrors.log");
    EXPECT_NE(log.find("Microsoft HTML Help - \"HHCTRL.OCX\"\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("run the install program \"" + folder + "/SFInstal\" again\r\n"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(folder + "/shlwapi.dll"));
    EXPECT_FALSE(fs::exists(folder + "/shlwapi_.dll"));
    EXPECT_FALSE(fs::exists(folder + "/SFUninst.exe"));
    EXPECT_FALSE(fs::exists(dir / "config/Marrowby/user.reg")) << "no settings, nothing to seed";
}

}  // namespace
