// The installation checker, run in a fresh folder with a search path of the test's own, a
// version query of the test's own and the settings in a temporary folder: what it logs, word
// for word and line end for line end, what it renames, deletes and starts, and the one message
// box at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "InstallChecks.h"
#include "InstallLog.h"
#include "RestoreAdvice.h"
#include "MessageRecorder.h"
#include "PackageDatabase.h"
#include "TempDir.h"
#include "TempSettings.h"
#include "platform/FullPath.h"
#include "platform/PackageOwner.h"
#include "platform/RuntimePlaces.h"
#include "platform/SystemVersion.h"
#include "platform/registry/Registry.h"

namespace {

namespace fs = std::filesystem;

// Platform, major and minor number. The checker reduces them to one code: 4.0 on the first
// platform is 0, 4.10 is 1, and 5.1 on the NT platform is 5.
const SystemVersionInfo kWindows95{VER_PLATFORM_WIN32_WINDOWS, 4, 0};
const SystemVersionInfo kWindows98{VER_PLATFORM_WIN32_WINDOWS, 4, 10};
const SystemVersionInfo kWindowsMe{VER_PLATFORM_WIN32_WINDOWS, 4, 90};
const SystemVersionInfo kWindowsNt{VER_PLATFORM_WIN32_NT, 4, 0};
const SystemVersionInfo kWindows2000{VER_PLATFORM_WIN32_NT, 5, 0};
const SystemVersionInfo kWindowsXp{VER_PLATFORM_WIN32_NT, 5, 1};

// In the order of the check, which logs just the first one missing: with HH.EXE and ITSS.DLL both
// absent, the log names HH.EXE.
const std::vector<std::string> kAllHelpFiles{"HH.EXE", "HHCTRL.OCX", "ITIRCL.DLL", "ITSS.DLL"};
const char kOwnPath[] = "/opt/sifton/SFInstal";

// What brings a file back, for an installation made from a build into the folder `prefix`.
std::string Advice(const std::string& prefix)
{
    return "Run the installation step again to bring it back: cmake --install <build folder> --prefix " + prefix;
}
// Read at the moment of the call, so an expected text built from it is right only while the folder
// of the checker's run is still the current one.
std::string Here()
{
    std::string here;
    CurrentDirectory(here);
    return here;
}
// A function and not a constant because the advice at its end names the current folder, which
// differs from test to test.
std::string MissingHelpFile(const std::string& file)
{
    return "This installation is missing the following file needed by Sifton's Help viewer - \"" + file +
           "\"\nWithout this, Sifton's Help will not work. " + Advice(Here());
}
const std::string kNoHelpInstaller =
    "Cannot find the Microsoft program HHUPD.EXE. This file is needed to install HTML Help DLLs needed by Sifton's "
    "Help. If you don't have this file, please download it from the web site of Marrowby Pty Ltd (see Help|About), "
    "or the Microsoft site, and run it. It will automatically install all needed files";
// Only the fixed beginning of the entry. The system's reason follows it, so the test compares this
// as a prefix.
const std::string kHelpInstallerNotRun =
    "Could not run the HHUPD.EXE program. This attempted to install files needed by Microsoft HTML Help, as used by "
    "Sifton\n*** Please try running it manually\n ***Problem: ";
std::string NoShellLibrary()
{
    return "Cannot find the file \"shlwapi.dll\". It should have come with the Sifton package. " + Advice(Here());
}
// The reason at the end is the system's text for renaming a file onto a directory, which is how
// the test provokes this entry.
const std::string kShellLibraryNotRenamed =
    "Could not rename the file \"shlwapi_.dll\" to \"shlwapi.dll\" in the Sifton download directory. This file "
    "(shlwapi.dll) is needed on your system, so please rename it manually (from \"shlwapi_.dll\" to "
    "\"shlwapi.dll\")\n ***Problem: Is a directory";

// The checker works on the current folder, which belongs to the whole process. The fixture
// therefore moves into a temporary work folder for each test and back afterwards, and puts its own
// version query in front of the kernel's. By default both queries answer XP, where a missing help
// file is logged and no installer is started.
class InstallCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CurrentDirectory(savedDirectory));
        work = dir.MakeDir("work");
        system = dir.MakeDir("system");
        ASSERT_EQ(chdir(work.c_str()), 0);
        // The query reads the two members at each call, so a test can change the version between
        // runs. An empty member makes that kind of query fail and leaves info untouched.
        previousQuery = SetSystemVersionQuery([this](SystemVersionInfo& info, bool extended) {
            ++(extended ? extendedQueries : basicQueries);
            const std::optional<SystemVersionInfo>& answer = extended ? version : basicVersion;
            if (answer)
                info = *answer;
            return answer.has_value();
        });
    }

    void TearDown() override
    {
        // Put back first, because the installed query captures this fixture, and a failing
        // assertion on the next line would leave the function before a later reset.
        SetSystemVersionQuery(previousQuery);
        ASSERT_EQ(chdir(savedDirectory.c_str()), 0);
    }

    // Writes below the fixture's own dir, whatever the member system says. A test that points
    // system elsewhere has to write its files there itself.
    void OnSearchPath(const std::vector<std::string>& files) const
    {
        for (const std::string& file : files)
            dir.Write("system/" + file, "module");
    }
    void InWork(const std::string& file) const { dir.Write("work/" + file, "file"); }
    // Looks at the entry itself and not at what it links to, so a dangling link counts as present.
    bool WorkHas(const std::string& file) const { return fs::exists(fs::symlink_status(work + "/" + file)); }

    // The search path holds the system folder first and then the current folder, so a file in work
    // is found too, but after one of the same name in system.
    void Run() { RunInstallChecker({system, "."}, kOwnPath); }

    std::string Log() const { return ReadFileBytes(work + "/SiftonInstallErrors.log"); }

    // The entries between the log's header and its closing entry, each with its line end.
    std::string LoggedEntries() const
    {
        const std::string log = Log();
        const std::string headerEnd = "----------------------\n\n\n";
        const std::size_t start = log.find(headerEnd);
        const std::size_t end = log.find("\n\nPlease rectify");
        // Also guards the unsigned subtraction below: a closing entry found inside the header
        // would give a huge length. The whole log is returned instead, so a failed comparison
        // shows what was written.
        if (start == std::string::npos || end == std::string::npos || end < start + headerEnd.size())
            return "(no log: " + log + ")";
        return log.substr(start + headerEnd.size(), end - start - headerEnd.size());
    }

    TempDir dir;
    TempSettings settings;
    MessageRecorder messages;
    std::string savedDirectory, work, system;
    // The answers to the extended and the basic query; nullopt stands for a query that fails.
    std::optional<SystemVersionInfo> version = kWindowsXp;
    std::optional<SystemVersionInfo> basicVersion = kWindowsXp;
    int extendedQueries = 0, basicQueries = 0;
    SystemVersionQuery previousQuery;
};

// Minor numbers are taken as ranges: 4.89 still gives 1 like 4.10, while 4.90 gives 2. On the NT
// platform 3.51 gives 3 like 4.0, and 6.1 gives 5 like 5.1. The basic query counts when the
// extended one fails, and code 6 is left for no answer or for another platform.
TEST_F(InstallCheckerTest, TheVersionQueryIsReadAsTheSystemsCode)
{
    const std::optional<SystemVersionInfo> none;
    struct Case {
        const char* name;
        std::optional<SystemVersionInfo> extended, basic;
        int code;
    } cases[] = {
        {"95", kWindows95, none, 0},
        {"98", kWindows98, none, 1},
        {"98 second edition", SystemVersionInfo{VER_PLATFORM_WIN32_WINDOWS, 4, 89}, none, 1},
        {"ME", kWindowsMe, none, 2},
        {"NT 4", kWindowsNt, none, 3},
        {"NT 3.51", SystemVersionInfo{VER_PLATFORM_WIN32_NT, 3, 51}, none, 3},
        {"2000", kWindows2000, none, 4},
        {"XP", kWindowsXp, none, 5},
        {"a kernel 6.1", SystemVersionInfo{VER_PLATFORM_WIN32_NT, 6, 1}, none, 5},
        {"a kernel 5.0", SystemVersionInfo{VER_PLATFORM_WIN32_NT, 5, 0}, none, 4},
        {"basic record only", none, kWindows98, 1},
        {"no answer", none, none, 6},
        {"another platform", SystemVersionInfo{VER_PLATFORM_WIN32s, 5, 1}, none, 6},
    };
    for (const Case& c : cases) {
        version = c.extended;
        basicVersion = c.basic;
        EXPECT_EQ(WindowsVersion(), c.code) << c.name;
    }
}

TEST_F(InstallCheckerTest, TheRealQueryAnswersWithTheKernelsNumbers)
{
    // Null selects the built-in query in place of the fixture's. TearDown still restores the one
    // that was there before SetUp.
    SetSystemVersionQuery(nullptr);
    SystemVersionInfo info;
    ASSERT_TRUE(GetSystemVersion(info, true));
    EXPECT_EQ(info.platformId, VER_PLATFORM_WIN32_NT);
    EXPECT_GE(info.majorVersion, 3u);
    // The kernel differs between machines, so only the range is fixed: an NT platform gives 3, 4
    // or 5.
    EXPECT_GE(WindowsVersion(), 3);
    EXPECT_LE(WindowsVersion(), 5);
}

TEST_F(InstallCheckerTest, ACompleteInstallationLeavesNoLogAndShowsNothing)
{
    OnSearchPath(kAllHelpFiles);
    OnSearchPath({"shlwapi.dll"});
    // Files an earlier run or the package may leave in the folder. They have to go even when there
    // is nothing to report, so a log that remains after a run belongs to that run.
    for (const char* leftover : {"SiftonInstallErrors.log", "shfolder.dll", "SFUninst.exe", "shlwapi_.dll"})
        InWork(leftover);
    Run();
    for (const char* gone : {"SiftonInstallErrors.log", "shfolder.dll", "SFUninst.exe", "shlwapi_.dll"})
        EXPECT_FALSE(WorkHas(gone)) << gone;
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(InstallCheckerTest, HelpFilesAreCheckedInOrderAndTheInstallerStartedOnOlderSystems)
{
    // XP and 2000 only log the missing file, even with HHUPD.EXE at hand, as the 2000 case shows.
    // The older systems start the installer if it is found and log its absence if not. With all
    // four files present it is not started at all, and stays in the folder.
    struct Case {
        const char* name;
        SystemVersionInfo version;
        std::vector<std::string> present;
        bool installerInWork;
        std::string logged;  // the help check's entry; empty for none; a missing file's name stands
                             // for its message, which names the folder the case runs in
        bool installerRan;
    } cases[] = {
        {"XP without ITSS.DLL", kWindowsXp, {"HH.EXE", "HHCTRL.OCX", "ITIRCL.DLL"}, false, "ITSS.DLL",
         false},
        {"XP without HH.EXE and ITSS.DLL", kWindowsXp, {"HHCTRL.OCX", "ITIRCL.DLL"}, false, "HH.EXE",
         false},
        {"2000 without HHCTRL.OCX", kWindows2000, {"HH.EXE", "ITIRCL.DLL", "ITSS.DLL"}, true,
         "HHCTRL.OCX", false},
        {"98 with the installer", kWindows98, {}, true, "", true},
        {"NT with the installer", kWindowsNt, {"HH.EXE"}, true, "", true},
        {"95 without an installer", kWindows95, {}, false, kNoHelpInstaller, false},
        {"98 with everything", kWindows98, kAllHelpFiles, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair of folders per case, so that neither the log nor the installer's trace of one
        // case is seen by the next. The members are redirected because Run, Log and WorkHas use
        // them.
        TempDir folder;
        work = folder.MakeDir("work");
        system = folder.MakeDir("system");
        ASSERT_EQ(chdir(work.c_str()), 0);
        for (const std::string& file : c.present)
            folder.Write("system/" + file, "module");
        // Keeps the shell library check quiet, so an entry in the log can only come from the help
        // check.
        folder.Write("system/shlwapi.dll", "library");
        // It has to be a program that can really be started: the file installer-ran that it leaves
        // behind is checked below.
        if (c.installerInWork)
            fs::copy_file(std::string(SIFTON_BUILD_DIR) + "/InstallerStandIn", work + "/HHUPD.EXE");
        version = c.version;
        messages.Clear();

        Run();

        int status = 0;
        // Waits for the child to end, so installer-ran is complete before it is looked for. With
        // no child at all the call returns -1 at once, which means nothing was started.
        const bool started = waitpid(-1, &status, 0) > 0;
        EXPECT_EQ(started, c.installerRan);
        EXPECT_EQ(WorkHas("installer-ran"), c.installerRan);
        if (c.installerRan) {
            EXPECT_FALSE(WorkHas("HHUPD.EXE")) << "the started installer is deleted";
        }
        if (c.logged.empty()) {
            EXPECT_FALSE(WorkHas("SiftonInstallErrors.log")) << Log();
            EXPECT_EQ(messages.Count(), 0u);
        } else {
            // A name such as ITSS.DLL has no space, whereas a complete message has; that decides
            // whether the expected text must still be built.
            const bool missingFile = c.logged.find(' ') == std::string::npos;
            EXPECT_EQ(LoggedEntries(), (missingFile ? MissingHelpFile(c.logged) : c.logged) + "\n");
            EXPECT_EQ(messages.Count(), 1u);
        }
        // Leave the folder before the TempDir of this case is destroyed at the end of the loop
        // body.
        ASSERT_EQ(chdir(savedDirectory.c_str()), 0);
    }
}

TEST_F(InstallCheckerTest, AnInstallerThatCannotBeStartedIsLoggedWithTheSystemsReason)
{
    version = kWindows98;
    OnSearchPath({"shlwapi.dll"});
    InWork("HHUPD.EXE");  // not a program
    Run();
    // With WNOHANG, 0 would mean a child still running and a positive number one not yet
    // collected; -1 means that the failed start left no child behind.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(LoggedEntries().rfind(kHelpInstallerNotRun, 0), 0u) << LoggedEntries();
    // The installer is deleted only after a successful start, so the user can still run it by hand
    // as the log advises.
    EXPECT_TRUE(WorkHas("HHUPD.EXE"));
}

TEST_F(InstallCheckerTest, AnInstallerFoundOnTheSearchPathIsStartedButNotDeleted)
{
    version = kWindowsMe;
    OnSearchPath({"shlwapi.dll"});
    // Placed in system and not in work: the checker deletes the installer only from the current
    // folder, and a copy elsewhere on the path must survive.
    fs::copy_file(std::string(SIFTON_BUILD_DIR) + "/InstallerStandIn", system + "/HHUPD.EXE");
    Run();
    EXPECT_GT(waitpid(-1, nullptr, 0), 0);
    EXPECT_TRUE(WorkHas("installer-ran"));
    EXPECT_TRUE(fs::exists(system + "/HHUPD.EXE"));
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(InstallCheckerTest, TheDefaultEditorIsPutBackToTheBuiltInEditor)
{
    OnSearchPath(kAllHelpFiles);
    OnSearchPath({"shlwapi.dll"});
    // The length is given because the value contains zero bytes, at which a plain C string would
    // end. These four bytes are the number 1, low byte first.
    const std::string one("\x01\x00\x00\x00", 4);
    // Only the low byte decides: 01 01 00 00 is 257, its low byte is 1, and so the value stays as
    // it is. A low byte of 3 is replaced by the full number 1. A missing value is written only if
    // the key exists.
    struct Case {
        const char* name;
        bool keyExists;
        std::optional<std::string> before, after;
    } cases[] = {
        {"another editor", true, std::string("\x03\x00\x00\x00", 4), one},
        {"the built-in editor", true, one, one},
        {"a value whose low byte says built-in", true, std::string("\x01\x01\x00\x00", 4),
         std::string("\x01\x01\x00\x00", 4)},
        {"no value", true, std::nullopt, one},
        {"no settings at all", false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings fresh;
        if (c.keyExists)
            fresh.Store("Sifton", "Search String", REG_SZ, std::string("x\0", 2));
        if (c.before)
            fresh.Store("Sifton", "Default Text Editor", REG_DWORD, *c.before);
        Run();
        const auto stored = fresh.Stored("Sifton", "Default Text Editor");
        ASSERT_EQ(stored.has_value(), c.after.has_value());
        if (stored) {
            EXPECT_EQ(stored->first, REG_DWORD);
            EXPECT_EQ(stored->second, *c.after);
        }
        // A run must not create the settings file for a user who has none.
        EXPECT_EQ(c.keyExists, fs::exists(fresh.UserFile()));
    }
    EXPECT_EQ(messages.Count(), 0u);
}

// Identifies a file across a rename, where its name changes but its inode stays. A missing file
// gives 0, and a link is not followed.
ino_t Inode(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Reset to the built-in editor, the libraries follow the setting: this user's links go, and a
// program folder whose active library serves another editor gets the built-in one back, unless
// the folder belongs to an installed package.
TEST_F(InstallCheckerTest, TheEditorLibrariesFollowTheSettingPutBackToTheBuiltInEditor)
{
    OnSearchPath(kAllHelpFiles);
    OnSearchPath({"shlwapi.dll"});
    const char* savedData = getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = savedData ? savedData : "";
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    for (bool packaged : {false, true}) {
        SCOPED_TRACE(packaged ? "a package's folder" : "a folder of the user's");
        TempSettings fresh;
        fresh.Store("Sifton", "Default Text Editor", REG_DWORD, std::string("\x03\x00\x00\x00", 4));
        // The first pass leaves the libraries exchanged, so both names are cleared before the
        // second one sets up the same start.
        fs::remove(work + "/SFEditor.dll");
        fs::remove(work + "/SFVim.dll");
        // A real library of the build, since the checker has to find out which editor the active
        // one serves. BltinEd.dll can be plain text, because here only its inode is followed.
        fs::copy_file(std::string(SIFTON_BUILD_DIR) + "/SFVim.dll", work + "/SFEditor.dll");
        InWork("BltinEd.dll");
        // Listing work in the database is the only difference between the two passes, and makes
        // the folder the package's own.
        SetPackageDatabase(WritePackageDatabase(dir, "dpkg", "sifton",
                                                packaged ? std::vector<std::string>{"/usr", work} : std::vector<std::string>{"/usr"}));
        const std::string user = dir.MakeDir("data/Marrowby/Sifton/editors");
        fs::remove(user + "/SFEditor.dll");
        fs::remove(user + "/BltinEd.dll");
        fs::create_symlink(work + "/SFEditor.dll", user + "/SFEditor.dll");
        fs::create_symlink(work + "/BltinEd.dll", user + "/BltinEd.dll");
        dir.Write("data/Marrowby/Sifton/editors/notes.txt", "the user's own file");
        // Taken before the run. In the user's folder the built-in library's inode must then appear
        // as SFEditor.dll and the former one as SFVim.dll. In the package's folder SFEditor.dll
        // keeps its inode and SFVim.dll stays absent, which reads as 0.
        const ino_t vim = Inode(work + "/SFEditor.dll"), builtIn = Inode(work + "/BltinEd.dll");

        Run();
        EXPECT_EQ(fresh.Stored("Sifton", "Default Text Editor")->second, std::string("\x01\x00\x00\x00", 4));
        EXPECT_FALSE(fs::exists(fs::symlink_status(user + "/SFEditor.dll")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(user + "/BltinEd.dll")));
        EXPECT_TRUE(fs::exists(user + "/notes.txt"));
        EXPECT_EQ(Inode(work + "/SFEditor.dll"), packaged ? vim : builtIn);
        EXPECT_EQ(Inode(work + "/SFVim.dll"), packaged ? 0u : vim);
        EXPECT_EQ(messages.Count(), 0u) << Log();
    }
    SetPackageDatabase("");
    // A variable that was not set before is removed again, since an empty one is not the same as
    // none.
    if (savedData)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// The advice names what brings a file back: the package that owns the folder, or the
// installation step into the prefix the folder lies in.
TEST_F(InstallCheckerTest, TheAdviceNamesThePackageOrTheInstallationStep)
{
    // Two levels below the prefix, as an installation has it: for prefix/lib/sifton the advice
    // must name prefix.
    const std::string program = dir.MakeDir("prefix/lib/sifton");
    SetPackageDatabase(WritePackageDatabase(dir, "dpkg", "sifton", {"/usr"}));
    EXPECT_EQ(RestoreAdvice(program), Advice(dir / "prefix"));
    // The package has to list the program folder itself; listing /usr alone, as above, does not
    // make it the owner.
    SetPackageDatabase(WritePackageDatabase(dir, "dpkg", "sifton", {"/usr", program}));
    EXPECT_EQ(RestoreAdvice(program),
              "Reinstall the package sifton to bring it back: sudo apt-get install --reinstall sifton");
    SetPackageDatabase("");
}

TEST_F(InstallCheckerTest, TheShippedShellLibraryIsMovedIntoPlaceOrDropped)
{
    OnSearchPath(kAllHelpFiles);
    // The shipped copy goes away whenever the real library is found, on the path or in the current
    // folder, and is renamed when it is not. If neither exists the absence is logged. If the
    // rename fails, the copy stays so that the user can rename it by hand.
    struct Case {
        const char* name;
        bool onSearchPath;
        const char* shippedInWork;   // "shlwapi_.dll" or null
        const char* realInWork;      // a file, a folder, or null
        std::string logged;
        bool shippedAfter, realAfter;
    } cases[] = {
        {"found on the path", true, "shlwapi_.dll", nullptr, "", false, false},
        {"found in the current folder", false, "shlwapi_.dll", "file", "", false, true},
        {"not found: moved", false, "shlwapi_.dll", nullptr, "", false, true},
        {"neither", false, nullptr, nullptr, NoShellLibrary(), false, false},
        {"a folder in the way", false, "shlwapi_.dll", "folder", kShellLibraryNotRenamed, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work);
        fs::create_directory(work);
        // Needed in each round: the folder that was current has just been deleted, and the new one
        // of the same path is not entered by itself. As the path is the same, the text of
        // NoShellLibrary() in the table still fits.
        ASSERT_EQ(chdir(work.c_str()), 0);
        fs::remove(system + "/shlwapi.dll");
        if (c.onSearchPath)
            OnSearchPath({"shlwapi.dll"});
        if (c.shippedInWork)
            InWork(c.shippedInWork);
        if (c.realInWork && std::string(c.realInWork) == "file")
            InWork("shlwapi.dll");
        // A directory of that name does not count as the library, so the checker goes on to the
        // rename, which then fails.
        if (c.realInWork && std::string(c.realInWork) == "folder")
            dir.MakeDir("work/shlwapi.dll/inside");
        messages.Clear();
        Run();
        EXPECT_EQ(WorkHas("shlwapi_.dll"), c.shippedAfter);
        EXPECT_EQ(WorkHas("shlwapi.dll"), c.realAfter);
        if (c.logged.empty()) {
            EXPECT_EQ(messages.Count(), 0u) << Log();
        } else {
            EXPECT_EQ(LoggedEntries(), c.logged + "\n");
        }
    }
}

TEST_F(InstallCheckerTest, TheLogIsWrittenByteForByteWithUnixLineEndsAndAnnouncedOnce)
{
    // ITSS.DLL and the shell library are both missing, which makes two entries but must bring up
    // only one message box.
    OnSearchPath({"HH.EXE", "HHCTRL.OCX", "ITIRCL.DLL"});
    Run();

    const std::string log = Log();
    // The time has the form of ctime, with the day padded by a space, so it can only be matched by
    // shape. Everything after the header is compared exactly.
    const std::regex shape(
        "SiftonInstallErrors\\.log\nLogging errors during installation of Sifton at:\n"
        "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n\n"
        "Marrowby Pty Ltd\n----------------------\n\n\n");
    std::smatch header;
    // Anchored to the start of the log, so nothing may stand before the header.
    ASSERT_TRUE(std::regex_search(log, header, shape, std::regex_constants::match_continuous)) << log;
    EXPECT_EQ(log.substr(header.length()),
              (MissingHelpFile("ITSS.DLL") + "\n" + NoShellLibrary() + "\n" +
                   "\n\nPlease rectify the problems identified in this log file and run the install program \"" +
                   kOwnPath + "\" again\n"));
    EXPECT_EQ(log.find('\r'), std::string::npos) << "no carriage returns";

    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.messages[0].caption, "Sifton");
    EXPECT_EQ(messages.messages[0].text,
              "Errors were found in the installation process. Please check the log file:\n\"" + work +
                  "/SiftonInstallErrors.log\"");
    // The open state outlives a single call, so a log left open would carry over into the next run
    // in this process.
    EXPECT_FALSE(LogIsOpen());
}

TEST_F(InstallCheckerTest, ALogThatCannotBeCreatedEndsTheRunWithItsMessage)
{
    OnSearchPath({"HH.EXE", "HHCTRL.OCX", "ITIRCL.DLL"});
    // A folder with something in it can be neither removed as a leftover nor opened for writing,
    // so the first error finds no log. That error must then reach the user in the message box.
    dir.MakeDir("work/SiftonInstallErrors.log/kept");
    // The shell library check would rename this file, so finding it unchanged shows that the run
    // ended before that check.
    InWork("shlwapi_.dll");
    Run();
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.messages[0].text,
              "The following error was found during the installation process:\n" + MissingHelpFile("ITSS.DLL") +
                  "\n\nHowever, the install program was unable to create the required log file "
                  "(SiftonInstallErrors.log)\n ***Problem: Is a directory");
    EXPECT_TRUE(WorkHas("shlwapi_.dll")) << "the checks after the failure are skipped";
    EXPECT_FALSE(LogIsOpen());
}

TEST_F(InstallCheckerTest, ALinkInPlaceOfTheLogIsNotFollowed)
{
    const std::string victim = dir.Write("victim.txt", "precious");
    ASSERT_EQ(symlink(victim.c_str(), (work + "/SiftonInstallErrors.log").c_str()), 0);
    try {
        // Called directly, because a full run removes a leftover log and the link would be gone.
        LogError("%s", "a problem");
        ADD_FAILURE() << "the log was created through the link";
    } catch (clException& problem) {
        // The system's reason for refusing to open a link when links must not be followed.
        EXPECT_NE(std::string(problem.text).find("***Problem: Too many levels of symbolic links"), std::string::npos)
            << problem.text;
    }
    EXPECT_EQ(ReadFileBytes(victim), "precious");
}

TEST_F(InstallCheckerTest, LongMessagesAreLoggedWhole)
{
    // 3010 characters in all, and the message below has 2000: both must pass through the
    // formatting without being cut to a buffer's size.
    const std::string longPath = "/" + std::string(3000, 'p') + "/SFInstal";
    OnSearchPath({"HH.EXE", "HHCTRL.OCX", "ITIRCL.DLL", "ITSS.DLL", "shlwapi.dll"});
    // The first error opens the log and FinishLog adds the closing entry and shows the message
    // box, so the order matters.
    LogError("%s", std::string(2000, 'm').c_str());
    FinishLog(longPath);
    EXPECT_NE(Log().find(std::string(2000, 'm') + "\n"), std::string::npos);
    EXPECT_NE(Log().find("\"" + longPath + "\" again\n"), std::string::npos);
    ASSERT_EQ(messages.Count(), 1u);
}

}  // namespace
