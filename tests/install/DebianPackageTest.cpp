// The Debian package: packed from the build as scripts/package.sh packs it, with the
// installation laid out below /usr and its dependencies found by dpkg-shlibdeps.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(DebianPackage, HoldsTheInstallationBelowUsrWithItsDependencies)
{
    TempDir out;
    const ProgramRun pack =
        RunCommand({"cpack", "-G", "DEB", "--config", std::string(SIFTON_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                    out.Path()},
                   out.Path(), {"DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    std::string package;
    for (const auto& entry : fs::directory_iterator(out.Path()))
        if (entry.path().extension() == ".deb")
            package = entry.path();
    ASSERT_FALSE(package.empty()) << pack.out;
    EXPECT_EQ(fs::path(package).filename().string().rfind("sifton_", 0), 0u) << package;

    const std::string contents = RunCommand({"dpkg-deb", "--contents", package}, "/").out;
    for (const char* file :
         {"./usr/bin/sifton -> ../lib/sifton/sifton", "./usr/bin/sfgrep", "./usr/lib/sifton/sifton",
          "./usr/lib/sifton/SFEditor.dll", "./usr/lib/sifton/shlwapi.dll", "./usr/lib/sifton/HHCTRL.OCX",
          "./usr/lib/sifton/HH.EXE", "./usr/lib/sifton/ITSS.DLL", "./usr/lib/sifton/ITIRCL.DLL",
          "./usr/lib/sifton/Sifton.chm", "./usr/lib/sifton/SFInstal", "./usr/lib/sifton/system.reg",
          "./usr/share/applications/example.marrowby.Sifton.desktop", "./usr/share/man/man1/sfgrep.1.gz",
          "./usr/share/icons/hicolor/scalable/apps/sifton.svg", "./usr/share/doc/sifton/copyright"})
        EXPECT_NE(contents.find(file), std::string::npos) << file << "\n" << contents;
    for (const char* absent : {"shlwapi_.dll", "SiftonInstallErrors.log", "/usr/local"})
        EXPECT_EQ(contents.find(absent), std::string::npos) << absent << "\n" << contents;

    const std::string depends = RunCommand({"dpkg-deb", "--field", package, "Depends"}, "/").out;
    for (const char* dependency : {"libqt6widgets6", "libchm1", "libc6", "qt6-qpa-plugins"})
        EXPECT_NE(depends.find(dependency), std::string::npos) << dependency << "\n" << depends;

    // The system settings name the help viewer where the package puts it.
    const std::string unpacked = out / "unpacked";
    ASSERT_EQ(RunCommand({"dpkg-deb", "--extract", package, unpacked}, "/").status, 0);
    EXPECT_NE(ReadFileBytes(unpacked + "/usr/lib/sifton/system.reg").find("@=\"/usr/lib/sifton/HHCTRL.OCX\""),
              std::string::npos);
}

}  // namespace
