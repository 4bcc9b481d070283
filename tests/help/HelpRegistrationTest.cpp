// The help viewer is found as the program finds it: by its class id in the system hive, which
// the build and the installation write with the full path of HHCTRL.OCX. Each library of the
// help run-time exports its entry points and its version block, nothing else.

#include <dlfcn.h>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "ExportedSymbols.h"
#include "TempDir.h"
#include "TempSettings.h"
#include "platform/registry/Registry.h"

extern char** environ;

namespace {

const char* const viewerClass = "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32";

// The default value of the viewer's class registration in the hive in use.
std::string RegisteredViewer()
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, viewerClass, 0, KEY_READ, &key), ERROR_SUCCESS);
    if (!key)
        return {};
    std::uint32_t type = 0;
    std::uint8_t data[4096] {};
    std::uint32_t size = sizeof data;
    EXPECT_EQ(RegQueryValueEx(key, "", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_SZ);
    return reinterpret_cast<const char*>(data);
}

void ExpectAViewerLibrary(const std::string& path)
{
    void* library = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "HtmlHelpA"), nullptr);
    EXPECT_NE(dlsym(library, "HtmlHelpW"), nullptr);
    dlclose(library);
}

int RunCommand(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HelpRegistration, TheBuildRegistersTheViewerOfTheBuildDirectory)
{
    TempSettings settings;  // the system hive beside the test programs: the build's own
    std::string path = RegisteredViewer();
    EXPECT_EQ(path, std::string(SIFTON_BUILD_DIR) + "/HHCTRL.OCX");
    ExpectAViewerLibrary(path);
}

TEST(HelpRegistration, AnInstallationRegistersTheViewerItInstalled)
{
    TempDir prefix;
    {
        TempSettings installerSettings;  // the installation's last step must not touch the user's
        ASSERT_EQ(RunCommand({"cmake", "--install", SIFTON_BUILD_DIR, "--prefix", prefix.Path()}), 0);
    }
    TempSettings settings(ReadFileBytes(prefix / "lib/sifton/system.reg"));
    std::string path = RegisteredViewer();
    EXPECT_EQ(path, prefix / "lib/sifton/HHCTRL.OCX");
    // Installed beside it: the help file and the rest of the run-time, which it finds there.
    for (const char* file : {"Sifton.chm", "HH.EXE", "ITSS.DLL", "ITIRCL.DLL"}) {
        struct stat info {};
        EXPECT_EQ(stat((prefix / "lib/sifton/" + file).c_str(), &info), 0) << file;
    }
    ExpectAViewerLibrary(path);
}

TEST(HelpRuntimeLibraries, ExportTheirEntryPointsAndVersionBlockAndNothingElse)
{
    const std::pair<const char*, std::set<std::string>> libraries[] = {
        {"ITSS.DLL", {"ItssOpen", "ItssClose", "ItssObjectSize", "ItssRead", "ItssEnumerate", "SiftonVersionBlock"}},
        {"ITIRCL.DLL", {"ItirclOpen", "ItirclClose", "ItirclSearch", "SiftonVersionBlock"}},
        {"HHCTRL.OCX", {"HtmlHelpA", "HtmlHelpW", "SiftonVersionBlock"}},
    };
    for (const auto& [file, expected] : libraries)
        EXPECT_EQ(ExportedSymbols(std::string(SIFTON_BUILD_DIR) + "/" + file), expected) << file;
}

}  // namespace
