// `cmake --install` into a temporary prefix, checked file by file: the program folder with
// everything side by side, the links and desktop files, the installation checker's run, and
// the installed programs finding what they need inside the prefix.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "RunProgram.h"
#include "TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class InstallLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix = new TempDir;
        settings = new TempDir;
        // Every test of this file runs in a process of its own, each with an installation of its
        // own; the installations take turns, so that each reads the manifest it wrote.
        const int lock = open(SIFTON_BUILD_DIR "/install-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        flock(lock, LOCK_EX);
        install = RunCommand({"cmake", "--install", SIFTON_BUILD_DIR, "--prefix", prefix->Path()}, prefix->Path(),
                             {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=" + settings->Path(),
                              "XDG_DATA_HOME=" + (*settings / "data"), "XDG_STATE_HOME=" + (*settings / "state")});
        manifest = ReadFileBytes(std::string(SIFTON_BUILD_DIR) + "/install_manifest.txt");
        close(lock);
    }
    static void TearDownTestSuite()
    {
        delete prefix;
        delete settings;
    }
    void SetUp() override { ASSERT_EQ(install.status, 0) << install.out << install.err; }

    static std::string In(const std::string& relative) { return *prefix / relative; }

    static TempDir* prefix;
    static TempDir* settings;
    static ProgramRun install;
    static std::string manifest;
};
TempDir* InstallLayoutTest::prefix = nullptr;
TempDir* InstallLayoutTest::settings = nullptr;
ProgramRun InstallLayoutTest::install;
std::string InstallLayoutTest::manifest;

const char* const kProgramFolder[] = {"sifton",     "SFEditor.dll", "shlwapi.dll", "HH.EXE",  "HHCTRL.OCX",
                                      "ITIRCL.DLL", "ITSS.DLL",     "Sifton.chm",  "SFInstal", "system.reg",
                                      "sftrial"};

TEST_F(InstallLayoutTest, TheProgramFolderHoldsEverythingSideBySideAndTheCheckerHasRun)
{
    for (const char* file : kProgramFolder)
        EXPECT_TRUE(fs::is_regular_file(In("lib/sifton/") + file)) << file;
    // The checker gave the shipped shell library its name and found nothing to log.
    // The external editors' adaptor libraries, where the build has them, under their own names.
    for (const char* adaptor : {"SFLemmy.dll", "SFVim.dll", "SFWinEdt.dll", "SFTxtPad.dll"})
        EXPECT_EQ(fs::exists(In("lib/sifton/") + adaptor), fs::exists(std::string(SIFTON_BUILD_DIR) + "/" + adaptor))
            << adaptor;
    EXPECT_FALSE(fs::exists(In("lib/sifton/shlwapi_.dll")));
    EXPECT_FALSE(fs::exists(*settings / "state/Marrowby/Sifton/SiftonInstallErrors.log"));
    EXPECT_EQ(install.err.find("not complete"), std::string::npos) << install.err;
    EXPECT_FALSE(fs::exists(settings->Path() + "/Marrowby")) << "the checker wrote settings of a user who had none";

    EXPECT_TRUE(fs::is_symlink(In("bin/sifton")));
    EXPECT_EQ(fs::read_symlink(In("bin/sifton")), "../lib/sifton/sifton");
    EXPECT_TRUE(fs::is_regular_file(In("bin/sfgrep")));

    // The system hive names this prefix's help viewer and no editor of the machine that built it.
    const std::string hive = ReadFileBytes(In("lib/sifton/system.reg"));
    EXPECT_NE(hive.find("@=\"" + In("lib/sifton/HHCTRL.OCX") + "\""), std::string::npos) << hive;
    EXPECT_EQ(hive.find("Vim.Application"), std::string::npos) << hive;
    EXPECT_EQ(hive.find("App Paths"), std::string::npos) << hive;
}

// The manifest lists every file the installation made, so that removing what it lists leaves
// nothing behind.
TEST_F(InstallLayoutTest, TheManifestListsEveryInstalledFile)
{
    std::set<std::string> listed;
    std::string line;
    for (char c : manifest + "\n") {
        if (c != '\n') {
            line += c;
        } else if (!line.empty()) {
            listed.insert(line);
            line.clear();
        }
    }
    for (const char* file : {"bin/sifton", "lib/sifton/system.reg", "share/applications/example.marrowby.Sifton.desktop"})
        EXPECT_EQ(listed.count(In(file)), 1u) << file;
    for (const auto& entry : fs::recursive_directory_iterator(prefix->Path())) {
        if (!entry.is_directory()) {
            EXPECT_EQ(listed.count(entry.path().string()), 1u) << entry.path() << " is not in the manifest";
        }
    }
}

// Each module searches only the folders it loads libraries from: its own folder where it needs
// a library of the program folder, nothing otherwise.
TEST_F(InstallLayoutTest, EachModuleCarriesOnlyTheLibrarySearchPathItNeeds)
{
    const struct {
        const char* module;
        const char* runpath;
    } cases[] = {
        {"lib/sifton/sifton", "$ORIGIN"},          {"lib/sifton/SFEditor.dll", "$ORIGIN"},
        {"lib/sifton/HHCTRL.OCX", "$ORIGIN"},      {"lib/sifton/ITIRCL.DLL", "$ORIGIN"},
        {"lib/sifton/HH.EXE", "$ORIGIN"},          {"lib/sifton/ITSS.DLL", ""},
        {"lib/sifton/shlwapi.dll", ""},            {"lib/sifton/SFInstal", ""},
        {"bin/sfgrep", ""},                        {"bin/sfreg", ""},
        {"bin/sflemmy-send", ""},                  {"lib/sifton/sftrial", ""},
    };
    for (const auto& c : cases) {
        const std::string dynamic = RunCommand({"readelf", "-d", In(c.module)}, "/").out;
        const std::size_t at = dynamic.find("Library runpath: [");
        const std::string runpath =
            at == std::string::npos ? "" : dynamic.substr(at + 18, dynamic.find(']', at) - at - 18);
        EXPECT_EQ(runpath, c.runpath) << c.module;
    }
}

// The menu entry starts the installed program by its full path (the session's PATH may not
// hold the prefix yet) and takes a file or folder as a desktop launcher hands it over.
TEST_F(InstallLayoutTest, TheMenuEntryOpensTheWindowFromTheMenuAndWithAFolder)
{
    const std::string entry = In("share/applications/example.marrowby.Sifton.desktop");
    EXPECT_NE(ReadFileBytes(entry).find("\nExec=" + In("bin/sifton") + " %U\n"), std::string::npos)
        << ReadFileBytes(entry);
    for (const bool withFolder : {false, true}) {
        SCOPED_TRACE(withFolder ? "opened with a folder" : "opened from the menu");
        TempDir home;
        const std::string runtime = home.MakeDir("runtime");
        chmod(runtime.c_str(), 0700);
        const std::string socket = runtime + "/Sifton-" + std::to_string(getuid());
        // Started by the desktop's launcher in a display of its own; the window is up when it
        // listens on its command socket. The display ends with the script, and the window with it.
        const std::string script =
            "gio launch \"$0\" ${1:+\"$1\"} || exit 2\n"
            "for i in $(seq 300); do [ -S \"$2\" ] && exit 0; sleep 0.1; done\nexit 1\n";
        const ProgramRun run =
            RunCommand({"sh", SIFTON_SOURCE_DIR "/tests/support/x11/with-own-display.sh", "sh", "-c", script, entry, withFolder ? home.Path() : "", socket},
                       home.Path(),
                       {"QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + (home / "config"),
                        "XDG_DATA_HOME=" + (home / "data"), "HOME=" + home.Path(), "DBUS_SESSION_BUS_ADDRESS="});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    }
}

TEST_F(InstallLayoutTest, DesktopEntryIconsMetadataAndManualPagesAreInTheirPlaces)
{
    for (const char* file : {"share/applications/example.marrowby.Sifton.desktop",
                             "share/metainfo/example.marrowby.Sifton.metainfo.xml",
                             "share/icons/hicolor/scalable/apps/sifton.svg", "share/icons/hicolor/16x16/apps/sifton.png",
                             "share/icons/hicolor/48x48/apps/sifton.png", "share/icons/hicolor/256x256/apps/sifton.png",
                             "share/man/man1/sifton.1.gz", "share/man/man1/sfgrep.1.gz", "share/doc/sifton/copyright"})
        EXPECT_TRUE(fs::is_regular_file(In(file))) << file;
    EXPECT_EQ(ReadFileBytes(In("share/icons/hicolor/48x48/apps/sifton.png")).substr(1, 3), "PNG");

    const ProgramRun desktop =
        RunCommand({"desktop-file-validate", In("share/applications/example.marrowby.Sifton.desktop")}, prefix->Path());
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    const ProgramRun metainfo = RunCommand(
        {"appstreamcli", "validate", "--no-net", In("share/metainfo/example.marrowby.Sifton.metainfo.xml")},
        prefix->Path());
    EXPECT_EQ(metainfo.status, 0) << metainfo.out << metainfo.err;
}

TEST_F(InstallLayoutTest, InstalledModulesFindTheirLibrariesInsideThePrefix)
{
    for (const char* module : {"lib/sifton/sifton", "lib/sifton/SFEditor.dll", "lib/sifton/HH.EXE",
                               "lib/sifton/HHCTRL.OCX", "lib/sifton/ITIRCL.DLL", "lib/sifton/SFInstal", "bin/sfgrep",
                               "lib/sifton/sftrial"}) {
        const ProgramRun ldd = RunCommand({"ldd", In(module)}, prefix->Path());
        EXPECT_EQ(ldd.status, 0) << module << ldd.err;
        EXPECT_EQ(ldd.out.find("not found"), std::string::npos) << module << "\n" << ldd.out;
        EXPECT_EQ(ldd.out.find(SIFTON_BUILD_DIR), std::string::npos) << module << "\n" << ldd.out;
    }
    EXPECT_NE(RunCommand({"ldd", In("lib/sifton/sifton")}, "/").out.find("shlwapi.dll => " + In("lib/sifton/shlwapi.dll")),
              std::string::npos);
}

TEST_F(InstallLayoutTest, TheInstalledSfgrepSearches)
{
    TempDir files;
    files.Write("a.txt", "one\nneedle here\n");
    files.Write("b.txt", "nothing\n");
    const ProgramRun run = RunCommand({In("bin/sfgrep"), "-S", "needle", "-P", files.Path(), "-F", "*.txt"},
                                      files.Path(), {"NO_COLOR=1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, files / "a.txt (ascii, Unix)\n2\tneedle here\n\n----1 match(es) found in 1 file(s). 2 file(s) "
                                  "searched----\n");
    EXPECT_EQ(RunCommand({In("bin/sfgrep"), "--version"}, "/").out, std::string("sfgrep ") + SIFTON_VERSION + "\n");
    // It finds the trial program in the program folder: a pattern the library would take minutes
    // to compile is refused within the time limit.
    const ProgramRun slow =
        RunCommand({In("bin/sfgrep"), "-S", "^a*++++++++++++++++++++", "-O", "W", "-T", "0.3", "-P", files.Path()},
                   files.Path(), {"NO_COLOR=1"});
    EXPECT_EQ(slow.status, 2);
    EXPECT_NE(slow.err.find("The regular expression took too long to compile"), std::string::npos) << slow.err;
}

// Started through its link, the program finds its help control and help file in its folder:
// a missing one would stop the start with a message box before the main window opens its
// command socket.
TEST_F(InstallLayoutTest, TheInstalledProgramStartsWithItsHelpFound)
{
    TempDir home;
    const std::string runtime = home.MakeDir("runtime");
    std::vector<std::string> settingsList{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime,
                                          "XDG_CONFIG_HOME=" + (home / "config"), "HOME=" + home.Path()};
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.push_back(*variable);
    for (std::string& setting : settingsList)
        environment.push_back(setting.data());
    environment.push_back(nullptr);
    std::string program = In("bin/sifton");
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, home.Path().c_str());
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const std::string socket = runtime + "/Sifton-" + std::to_string(getuid());
    bool opened = false;
    for (int waited = 0; waited < 1200 && !opened; ++waited) {
        opened = fs::exists(socket);
        if (!opened && waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(opened) << "the main window never opened";
}

}  // namespace
