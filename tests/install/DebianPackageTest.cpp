// The Debian package as scripts/package.sh builds it (dpkg-buildpackage from debian/): the
// installation below /usr, the administrator's settings as a configuration file under /etc,
// its dependencies, hardening and lintian's verdict. The package is built once per CI run,
// before the tests (.ci/run); without one in the build folder the test is skipped.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string BuiltPackage()
{
    std::string package;
    for (const auto& entry : fs::directory_iterator(SIFTON_BUILD_DIR))
        if (entry.path().extension() == ".deb" && entry.path().filename().string().rfind("sifton_", 0) == 0)
            package = entry.path();
    return package;
}

class DebianPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = BuiltPackage();
        if (package.empty())
            GTEST_SKIP() << "no package in " << SIFTON_BUILD_DIR << ": scripts/package.sh builds it";
    }
    std::string Field(const char* name) const { return RunCommand({"dpkg-deb", "--field", package, name}, "/").out; }

    std::string package;
};

TEST_F(DebianPackage, HoldsTheInstallationBelowUsrAndTheAdministratorsSettingsInEtc)
{
    const std::string contents = RunCommand({"dpkg-deb", "--contents", package}, "/").out;
    for (const char* file :
         {"./usr/bin/sifton -> ../lib/sifton/sifton", "./usr/bin/sfgrep", "./usr/lib/sifton/sifton",
          "./usr/lib/sifton/SFEditor.dll", "./usr/lib/sifton/shlwapi.dll", "./usr/lib/sifton/HHCTRL.OCX",
          "./usr/lib/sifton/HH.EXE", "./usr/lib/sifton/ITSS.DLL", "./usr/lib/sifton/ITIRCL.DLL",
          "./usr/lib/sifton/Sifton.chm", "./usr/lib/sifton/SFInstal", "./usr/lib/sifton/system.reg", "./usr/lib/sifton/sftrial",
          "./etc/xdg/Marrowby/system.reg", "./usr/share/applications/example.marrowby.Sifton.desktop",
          "./usr/share/man/man1/sfgrep.1.gz", "./usr/share/icons/hicolor/scalable/apps/sifton.svg",
          "./usr/share/doc/sifton/copyright", "./usr/share/doc/sifton/changelog.gz"})
        EXPECT_NE(contents.find(file), std::string::npos) << file << "\n" << contents;
    for (const char* absent : {"shlwapi_.dll", "SiftonInstallErrors.log", "/usr/local", "BltinEd.dll"})
        EXPECT_EQ(contents.find(absent), std::string::npos) << absent << "\n" << contents;

    const std::string depends = Field("Depends");
    // The editor reads documents through Qt's private interface: only the Qt it was built with.
    for (const char* dependency : {"libqt6widgets6", "libchm1", "libc6", "qt6-qpa-plugins", "qt6-base-abi (= 6."})
        EXPECT_NE(depends.find(dependency), std::string::npos) << dependency << "\n" << depends;
    EXPECT_EQ(RunCommand({"dpkg-deb", "--info", package, "conffiles"}, "/").out, "/etc/xdg/Marrowby/system.reg\n");

    TempDir out;
    const std::string unpacked = out / "unpacked";
    ASSERT_EQ(RunCommand({"dpkg-deb", "--extract", package, unpacked}, "/").status, 0);
    // The packaged defaults name the help viewer where the package puts it, and no editor of
    // the machine that built the package.
    const std::string hive = ReadFileBytes(unpacked + "/usr/lib/sifton/system.reg");
    EXPECT_NE(hive.find("@=\"/usr/lib/sifton/HHCTRL.OCX\""), std::string::npos) << hive;
    EXPECT_EQ(hive.find("Vim.Application"), std::string::npos) << hive;
    EXPECT_NE(ReadFileBytes(unpacked + "/usr/share/applications/example.marrowby.Sifton.desktop")
                  .find("\nExec=/usr/bin/sifton %U\n"),
              std::string::npos);
    // Hardened as dpkg-buildflags asks: position-independent and bound at once. (Fortified
    // functions show in a binary only where a call's buffer size is known at compile time,
    // which none of ours is: the flag is in the build, the symbols need not be.)
    for (const char* program : {"usr/lib/sifton/sifton", "usr/bin/sfgrep", "usr/lib/sifton/SFInstal",
                                "usr/lib/sifton/sftrial"}) {
        const std::string dynamic = RunCommand({"readelf", "-d", unpacked + "/" + program}, "/").out;
        EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << program;
        EXPECT_NE(dynamic.find("PIE"), std::string::npos) << program;
    }
}

TEST_F(DebianPackage, LintianFindsNoErrorAndNoWarning)
{
    const ProgramRun lintian = RunCommand({"lintian", "--no-tag-display-limit", package}, "/");
    for (const char* level : {"E: ", "W: "})
        EXPECT_EQ(lintian.out.find(level), std::string::npos) << lintian.out << lintian.err;
}

}  // namespace
