/*
 * Checks a registry kept in text files behind the Windows calls: a user hive that can be written
 * and a system hive that can only be read. The fixture points the registry at files in a temporary
 * folder; tests then go through key handles and compare the result codes with what stands on disk.
 * Changes gather in memory and are saved when the key is closed, when a key is deleted, or at
 * program exit, so the order of closing and reading the file matters. The last tests check where
 * the files are looked for when no fixture names them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MessageRecorder.h"
#include "TempDir.h"
#include "platform/FileRewrite.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryLocation.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

const char kSifton[] = "Software\\Marrowby\\Sifton";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the system hive exists at the start. The user file and its folder are missing, so a
        // test that does not write them also checks that the first save creates them.
        dir.Write("system.reg",
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App Paths\\Editor.exe]\n@=\"/opt/editor\"\n");
        UseRegistryFiles(UserFile(), dir / "system.reg");
    }
    void TearDown() override
    {
        // The fault hook of the failed-save test refers to that test's local variables. Clearing
        // it here keeps it from being called after an assertion has left the test early.
        SetRewriteFault({});
        // Turns the registry away from the temporary files before the fixture's members are
        // destroyed.
        UseRegistryFiles("", "");
    }

    std::string UserFile() const { return dir / "Marrowby/user.reg"; }

    HKEY Create(const char* path, long expected = ERROR_SUCCESS)
    {
        // Starts as null, so a test that expects a failure does not get an indeterminate handle
        // back if the call leaves it alone.
        HKEY key = nullptr;
        char noClass[] = "";
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  expected)
            << path;
        return key;
    }

    // Checks the result code itself, so a call that expects a failure is a complete check and its
    // returned handle can be ignored.
    HKEY Open(HKEY root, const char* path, std::uint32_t access = KEY_READ, long expected = ERROR_SUCCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(root, path, 0, access, &key), expected) << path;
        return key;
    }

    static long SetString(HKEY key, const char* name, const std::string& text)
    {
        // The size counts the closing NUL, as the Windows call expects for REG_SZ: "0123456789" is
        // stored as 11 bytes.
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                             static_cast<std::uint32_t>(text.size() + 1));
    }

    static std::string Query(HKEY key, const char* name, long expected = ERROR_SUCCESS, std::uint32_t* type = nullptr)
    {
        std::uint8_t data[512];
        std::uint32_t size = sizeof data;
        EXPECT_EQ(RegQueryValueEx(key, name, nullptr, type, data, &size), expected) << name;
        // Returns the stored bytes with their closing NUL, which is why callers compare with
        // literals such as "def\0"s. After an expected failure the buffer is not looked at.
        return expected == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(data), size) : std::string();
    }

    // Files in the settings folder other than user.reg and its lock.
    std::vector<std::string> Strays() const
    {
        std::vector<std::string> names;
        // The iterator throws when the folder does not exist, so this is for use after something
        // has been written there.
        for (const auto& entry : fs::directory_iterator(dir / "Marrowby")) {
            std::string name = entry.path().filename().string();
            if (name != "user.reg" && name != "user.reg.lock")
                names.push_back(name);
        }
        return names;
    }

    TempDir dir;
    MessageRecorder boxes;
};

TEST_F(RegistryTest, NamesCompareWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    HKEY key = Create(kSifton);
    EXPECT_EQ(SetString(key, "SearchString", "abc"), ERROR_SUCCESS);
    // The same name in other letters replaces the value and adds none: the file must end up with
    // "SearchString", the first spelling, holding "def".
    EXPECT_EQ(SetString(key, "SEARCHSTRING", "def"), ERROR_SUCCESS);
    // E9 and C9 are the small and capital é of code page 1252, so ignoring case has to reach
    // beyond ASCII.
    EXPECT_EQ(SetString(key, "Caf\xe9", "accent"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A path may be spelled in other letters and end in a backslash; the full name still comes
    // back as the key was first created.
    key = Open(HKEY_CURRENT_USER, "SOFTWARE\\marrowby\\SIFTON\\");
    EXPECT_EQ(RegKeyFullName(key), "HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton");
    EXPECT_EQ(Query(key, "searchstring"), "def\0"s);
    EXPECT_EQ(Query(key, "CAF\xc9"), "accent\0"s);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_NE(ReadFileBytes(UserFile()).find("\"SearchString\"=\"def\"\n"), std::string::npos);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RegistryTest, EachFailureAnswersWithItsWindowsCode)
{
    HKEY key = Create(kSifton);
    ASSERT_EQ(SetString(key, "Name", "0123456789"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    HKEY result;

    Open(HKEY_CURRENT_USER, "Software\\Missing", KEY_READ, ERROR_FILE_NOT_FOUND);
    // An empty part, in the middle or at the front of a path, is an invalid parameter and not
    // merely a key that is not found.
    Open(HKEY_CURRENT_USER, "Software\\\\Marrowby", KEY_READ, ERROR_INVALID_PARAMETER);
    Open(HKEY_CURRENT_USER, "\\Software", KEY_READ, ERROR_INVALID_PARAMETER);
    Create("Software\\Bad\nName", ERROR_INVALID_PARAMETER);
    // A handle the registry never gave out must be turned down with a code, not followed as a
    // pointer.
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(std::uintptr_t{0x12345}), "x", 0, KEY_READ, &result),
              ERROR_INVALID_HANDLE);

    HKEY reader = Open(HKEY_CURRENT_USER, kSifton);
    Query(reader, "Missing", ERROR_FILE_NOT_FOUND);
    std::uint8_t small[4];
    std::uint32_t size = sizeof small;
    std::uint32_t type = 0;
    // Four bytes are too few, so the call fails but still tells the size needed, 10 digits and a
    // NUL making 11, and the type.
    EXPECT_EQ(RegQueryValueEx(reader, "Name", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(type, std::uint32_t{REG_SZ});
    // The key was opened with KEY_READ alone, so the handle itself refuses changes, even though
    // the user hive can be written.
    EXPECT_EQ(SetString(reader, "Name", "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(reader, "Name"), ERROR_ACCESS_DENIED);
    char name[8];
    std::uint32_t nameSize = sizeof name;
    // The key holds one value at index 0, so index 1 is the first past the end.
    EXPECT_EQ(RegEnumValue(reader, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Another key deletes the open one under its feet.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, kSifton), ERROR_SUCCESS);
    // The handle outlives its key: queries answer that the key was deleted, the first close still
    // succeeds, and only after that is the handle invalid.
    Query(reader, "Name", ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(reader), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(reader), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, kSifton), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, TheSystemRootsAreReadOnly)
{
    const char* path = "SOFTWARE\\Vendor\\App Paths\\Editor.exe";
    HKEY key = Open(HKEY_LOCAL_MACHINE, path);
    EXPECT_EQ(Query(key, ""), "/opt/editor\0"s);
    // An open for reading succeeds and the write on it is refused; below, asking for write access
    // is already refused at the open.
    EXPECT_EQ(SetString(key, "", "/tmp/x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    Open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED);
    HKEY created;
    char noClass[] = "";
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, noClass, 0, KEY_ALL_ACCESS, nullptr, &created,
                             nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetString(HKEY_CLASSES_ROOT, "x", "y"), ERROR_ACCESS_DENIED);
    // The same path under the user's root is not found: keys of the machine hive do not show
    // through there.
    Open(HKEY_CURRENT_USER, path, KEY_READ, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ADamagedSystemHiveIsReportedOnceAndLeftAlone)
{
    const std::string damaged = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n";
    dir.Write("system.reg", damaged);
    UseRegistryFiles(UserFile(), dir / "system.reg");
    // Both roots come from the one system file, so two failing opens must still give a single
    // message.
    Open(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, ERROR_FILE_NOT_FOUND);
    Open(HKEY_CLASSES_ROOT, "CLSID", KEY_READ, ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.messages[0].text.find("is damaged (line 2"), std::string::npos) << boxes.messages[0].text;
    // A damaged user file is moved aside, but the system hive must stay in place byte for byte.
    EXPECT_EQ(ReadFileBytes(dir / "system.reg"), damaged);
    HKEY key = Create(kSifton);  // the user's settings go on as usual
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ChangesReachTheFileWhenTheKeyIsClosedAndKeepItsMode)
{
    dir.Write("Marrowby/user.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Keep\"=\"me\"\n");
    // A mode unlike the usual default shows whether a save that replaces the file carries the old
    // permissions over.
    chmod(UserFile().c_str(), 0640);
    HKEY key = Create(kSifton);
    std::uint32_t options = 0x2a;
    // The four bytes are 2a 00 00 00 on a little-endian machine. The file shows them as the number
    // dword:0000002a, and the query after the fresh start gives the same four bytes back.
    EXPECT_EQ(RegSetValueEx(key, "Options", 0, REG_DWORD, reinterpret_cast<std::uint8_t*>(&options), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    std::string text = ReadFileBytes(UserFile());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n\"Options\"=dword:0000002a\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"Keep\"=\"me\""), std::string::npos);
    struct stat info;
    ASSERT_EQ(stat(UserFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(Strays().empty());

    // A fresh start reads it back.
    UseRegistryFiles(UserFile(), dir / "system.reg");
    key = Open(HKEY_CURRENT_USER, kSifton);
    EXPECT_EQ(Query(key, "Options"), "\x2a\0\0\0"s);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AChangeMadeByAnotherProgramIsSeenAtTheNextOpen)
{
    HKEY key = Create(kSifton);
    ASSERT_EQ(SetString(key, "Name", "mine"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Opening and reading once more first makes sure the registry has already served its own value
    // before the file changes behind it.
    key = Open(HKEY_CURRENT_USER, kSifton);
    EXPECT_EQ(Query(key, "Name"), "mine\0"s);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    dir.Write("Marrowby/user.reg", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n\"Name\"=\"theirs\"\n");
    // No call tells the registry of the new file; the open alone has to notice it. Nothing was
    // pending here, so no change of this process competes with it.
    key = Open(HKEY_CURRENT_USER, kSifton);
    EXPECT_EQ(Query(key, "Name"), "theirs\0"s);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeletingAKeyTakesEverythingBelowItAndIsSavedAtOnce)
{
    HKEY key = Create("Software\\Marrowby\\Sifton\\OutListDetails\\Deeper");
    ASSERT_EQ(SetString(key, "x", "1"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    key = Create(kSifton);
    ASSERT_EQ(SetString(key, "Stays", "1"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Unlike RegDeleteKey on Windows, which refuses a key that has subkeys, this one takes Deeper
    // along. No key is closed before the file is read, so the delete itself must have saved.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "software\\marrowby\\sifton\\outlistdetails"), ERROR_SUCCESS);
    std::string text = ReadFileBytes(UserFile());
    EXPECT_EQ(text.find("OutListDetails"), std::string::npos);
    EXPECT_NE(text.find("\"Stays\""), std::string::npos);
    Open(HKEY_CURRENT_USER, "Software\\Marrowby\\Sifton\\OutListDetails\\Deeper", KEY_READ, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ADamagedFileIsReportedOnceSetAsideAndNeverOverwritten)
{
    const std::string garbage = "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"Opt\0\x9f\x01"s;
    dir.Write("Marrowby/user.reg", garbage);
    // With this name taken, the newly damaged file has to go to user.reg.damaged.2 and leave the
    // older one untouched.
    dir.Write("Marrowby/user.reg.damaged", "an older damaged file");

    Open(HKEY_CURRENT_USER, "Software", KEY_READ, ERROR_FILE_NOT_FOUND);
    // The second open must neither repeat the message nor set another file aside.
    Open(HKEY_CURRENT_USER, "Software", KEY_READ, ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].caption, "Sifton");
    const std::string aside = dir / "Marrowby/user.reg.damaged.2";
    EXPECT_NE(boxes.messages[0].text.find("\"" + UserFile() + "\" is damaged (line 3"), std::string::npos)
        << boxes.messages[0].text;
    EXPECT_NE(boxes.messages[0].text.find("kept as \"" + aside + "\""), std::string::npos) << boxes.messages[0].text;
    EXPECT_EQ(ReadFileBytes(aside), garbage);
    EXPECT_EQ(ReadFileBytes(dir / "Marrowby/user.reg.damaged"), "an older damaged file");

    HKEY key = Create(kSifton);
    EXPECT_EQ(SetString(key, "Fresh", "start"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_NE(ReadFileBytes(UserFile()).find("\"Fresh\"=\"start\""), std::string::npos);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(RegistryTest, AFailedSaveLeavesTheOldFileAsItWasAndKeepsTheChangeForLater)
{
    struct Case {
        // The step that fails, the errno it fails with, and the Windows code that closing the key
        // must then return.
        RewriteStep step;
        std::size_t after;  // bytes written before the failure
        int error;
        long code;
    };
    const Case cases[] = {
        {RewriteStep::Create, 0, EACCES, ERROR_ACCESS_DENIED},
        {RewriteStep::Write, 1, ENOSPC, ERROR_DISK_FULL},  // halfway: after the first block
        {RewriteStep::Sync, 0, EIO, ERROR_REGISTRY_IO_FAILED},
        {RewriteStep::Rename, 0, EROFS, ERROR_WRITE_PROTECT},
    };
    // Big enough to be written in several blocks.
    std::string old = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n\"Big\"=\"" +
                      std::string(40000, 'b') + "\"\n";
    for (const Case& c : cases) {
        // The round before ended with a successful save, so each round puts the old file back and
        // has it read anew.
        dir.Write("Marrowby/user.reg", old);
        UseRegistryFiles(UserFile(), dir / "system.reg");
        SetRewriteFault([&](RewriteStep step, std::size_t written) {
            // For the Write row the first block is let through, as nothing is written yet, and a
            // later one fails with ENOSPC once at least one byte is out. The other rows fail as
            // soon as their step is reached.
            return step == c.step && written >= c.after ? c.error : 0;
        });
        HKEY key = Create(kSifton);
        ASSERT_EQ(SetString(key, "New", "value"), ERROR_SUCCESS);
        // The close reports the failed save and leaves the handle open, so that the change is not
        // lost and the caller can try again.
        EXPECT_EQ(RegCloseKey(key), c.code);
        EXPECT_EQ(ReadFileBytes(UserFile()), old);
        // The message after << is evaluated only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(Strays().empty()) << Strays().front();
        EXPECT_EQ(Query(key, "New"), "value\0"s);  // still open, and this process still sees it

        SetRewriteFault({});
        // With the fault gone, a second close of the same handle saves the kept change together
        // with the old value.
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        std::string text = ReadFileBytes(UserFile());
        EXPECT_NE(text.find("\"New\"=\"value\""), std::string::npos);
        EXPECT_NE(text.find(std::string(40000, 'b')), std::string::npos);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RegistryTest, ASettingsFileReachedThroughALinkIsWrittenThroughIt)
{
    // The settings live elsewhere (a dotfiles folder); the link must stay a link.
    std::string real = dir.Write("dotfiles/user.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n"
                                                      "\"Old\"=\"kept\"\n");
    chmod(real.c_str(), 0640);
    fs::create_directories(dir / "Marrowby");
    // The link's target is relative to the folder of the link, Marrowby, not to the current
    // directory.
    fs::create_symlink("../dotfiles/user.reg", UserFile());
    UseRegistryFiles(UserFile(), dir / "system.reg");

    HKEY key = Create(kSifton);
    ASSERT_EQ(SetString(key, "New", "value"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Renaming a new file over the link would turn it into a regular file and leave the dotfiles
    // copy stale, so the replacement has to happen at the link's target.
    EXPECT_TRUE(fs::is_symlink(UserFile()));
    EXPECT_EQ(fs::read_symlink(UserFile()), "../dotfiles/user.reg");
    std::string text = ReadFileBytes(real);
    EXPECT_NE(text.find("\"New\"=\"value\""), std::string::npos);
    EXPECT_NE(text.find("\"Old\"=\"kept\""), std::string::npos);
    struct stat info;
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The one entry is user.reg itself, so neither a temporary file nor a lock may remain beside
    // the link's target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dotfiles"), fs::directory_iterator{}), 1);  // no leftovers
}

TEST_F(RegistryTest, ASettingsFolderThatCannotExistFailsTheSave)
{
    dir.Write("config", "a regular file where the settings folder should go");
    UseRegistryFiles(dir / "config/Marrowby/user.reg", dir / "system.reg");
    // Creating the key and setting the value work in memory; the missing folder shows only when
    // the close tries to save.
    HKEY key = Create(kSifton);
    ASSERT_EQ(SetString(key, "x", "y"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ReadFileBytes(dir / "config"), "a regular file where the settings folder should go");
}

// Runs `body` in a child process and returns its exit status.
template <typename Body>
pid_t Spawn(Body body)
{
    // The parent goes on with the child's process id, which ExitStatus later waits for. The child
    // never returns into the test: _exit ends it with the body's result and skips the exit
    // handlers it inherited.
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

int ExitStatus(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // 100 stands for a child ended by a signal; the bodies below return only 0, 1 or 2, so it
    // cannot be mistaken for one of theirs.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(RegistryTest, TwoProcessesWritingTheSameKeyAtOnceKeepEachOthersValues)
{
    constexpr int kRounds = 300;
    auto writer = [&](char prefix) {
        return [this, prefix] {
            // Each child names the files again, so that it starts from them and not from state
            // copied by the fork.
            UseRegistryFiles(UserFile(), dir / "system.reg");
            for (int i = 0; i < kRounds; ++i) {
                HKEY key = nullptr;
                char noClass[] = "";
                if (RegCreateKeyEx(HKEY_CURRENT_USER, kSifton, 0, noClass, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
                    return 1;
                std::string name = prefix + std::to_string(i);
                // The value is closed, and so saved, in every round, which makes the two writers
                // meet many times. The close is skipped if setting the value failed.
                if (SetString(key, name.c_str(), name) || RegCloseKey(key))
                    return 2;
            }
            return 0;
        };
    };
    // Both children are started before either is waited for; otherwise they would run one after
    // the other. A save that wrote back only what its process had read earlier would drop the
    // other's values.
    pid_t a = Spawn(writer('A'));
    pid_t b = Spawn(writer('B'));
    EXPECT_EQ(ExitStatus(a), 0);
    EXPECT_EQ(ExitStatus(b), 0);

    UseRegistryFiles(UserFile(), dir / "system.reg");
    HKEY key = Open(HKEY_CURRENT_USER, kSifton);
    int missing = 0;
    for (int i = 0; i < kRounds; ++i) {
        for (char prefix : {'A', 'B'}) {
            std::string name = prefix + std::to_string(i);
            std::uint32_t size = 0;
            // Without a data buffer the call only tells whether the value exists. All 600 names,
            // A0 to A299 and B0 to B299, must be there.
            if (RegQueryValueEx(key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0);
    RegCloseKey(key);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RegistryTest, ChangesOfAKeyNeverClosedAreSavedWhenTheProgramEnds)
{
    pid_t child = Spawn([this] {
        UseRegistryFiles(UserFile(), dir / "system.reg");
        HKEY key = nullptr;
        char noClass[] = "";
        RegCreateKeyEx(HKEY_CURRENT_USER, kSifton, 0, noClass, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        SetString(key, "Forgotten", "but saved");
        // std::exit runs the exit handlers and static destructors, which _exit in Spawn would
        // skip, and the unsaved change has to be written there. The return after it is not
        // reached; it gives the lambda its int result.
        std::exit(0);
        return 0;
    });
    EXPECT_EQ(ExitStatus(child), 0);
    EXPECT_NE(ReadFileBytes(UserFile()).find("\"Forgotten\"=\"but saved\""), std::string::npos);
}

TEST(RegistryLocation, TheUserFileFollowsXdgConfigHomeAndTheSystemHiveLiesBesideTheProgram)
{
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may change or free the text that getenv points to.
    std::string saved = savedConfig ? savedConfig : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(DefaultUserRegistryFile(), "/somewhere/config/Marrowby/user.reg");
    // The XDG rules tell programs to ignore a relative path here, so the result falls back to
    // .config under HOME, as when the variable is unset.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(DefaultUserRegistryFile(), "/home/someone/.config/Marrowby/user.reg");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultUserRegistryFile(), "/home/someone/.config/Marrowby/user.reg");
    if (savedConfig)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);

    // The build writes system.reg beside the programs; it reads without a complaint.
    MessageRecorder boxes;
    // Keeps an administrator's hive on the test machine from being found before the installed one.
    setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);
    UseRegistryFiles("/nonexistent/user.reg", "");
    // Compared in canonical form, since the two paths may be spelled differently and still name
    // one file.
    EXPECT_EQ(fs::canonical(SystemRegistryFile()), fs::canonical(std::string(SIFTON_BUILD_DIR) + "/system.reg"));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(boxes.Count(), 0u);
    UseRegistryFiles("", "");
    unsetenv("XDG_CONFIG_DIRS");
}

// An administrator's system-wide hive in $XDG_CONFIG_DIRS is read before the installed one: its
// keys and values win, the installed file fills in the rest, and a later change of either file
// is seen.
TEST(RegistryLocation, TheAdministratorsHiveIsReadBeforeTheInstalledOne)
{
    TempDir dir;
    MessageRecorder boxes;
    dir.Write("first/unrelated.txt", "");
    const std::string admin = dir.Write("second/Marrowby/system.reg",
                                        "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Vim.Application]\n@=\"from the administrator\"\n"
                                        "[HKEY_CLASSES_ROOT\\CLSID]\n\"Shared\"=\"administrator\"\n");
    dir.Write("third/Marrowby/system.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Vim.Application]\n@=\"never read\"\n");
    // The relative entry is skipped, the first folder has no hive, the second is taken, and the
    // third is never reached, although it names the same key.
    setenv("XDG_CONFIG_DIRS", ("relative:" + (dir / "first") + ":" + (dir / "second") + ":" + (dir / "third")).c_str(), 1);
    EXPECT_EQ(AdministratorRegistryFile(), admin);
    UseRegistryFiles("/nonexistent/user.reg", "");
    EXPECT_EQ(SystemRegistryFile(), admin);

    auto read = [](const char* path, const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::string("(no key)");
        std::uint8_t data[512];
        std::uint32_t size = sizeof data;
        const long result = RegQueryValueEx(key, name, nullptr, nullptr, data, &size);
        RegCloseKey(key);
        // Reads the data as a C string, so unlike the fixture's Query the result carries no
        // closing NUL. A missing key and a missing value give different texts.
        return result == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(data)) : std::string("(no value)");
    };
    EXPECT_EQ(read("Vim.Application", ""), "from the administrator");
    // CLSID stands in both hives: the administrator's value is found here, while the subkey below
    // comes from the installed file, so one hive's key must not hide the other's subkeys.
    EXPECT_EQ(read("CLSID", "Shared"), "administrator");
    // The help viewer's registration comes from the installed hive beside the programs.
    EXPECT_NE(read("CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32", "").find("HHCTRL.OCX"),
              std::string::npos);

    dir.Write("second/Marrowby/system.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Other]\n@=\"changed\"\n");
    // Leaves the access time alone and moves the modification time far ahead, so the change shows
    // even when both writes fall within one tick of the file system's clock.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {4000000000, 0}};
    utimensat(AT_FDCWD, admin.c_str(), later, 0);
    EXPECT_EQ(read("Other", ""), "changed");
    // The key was only in the administrator's old text, so it must disappear and not linger from
    // the earlier read.
    EXPECT_EQ(read("Vim.Application", ""), "(no key)");
    EXPECT_EQ(boxes.Count(), 0u);
    UseRegistryFiles("", "");
    unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
