/*
 * Tests a settings layer that keeps one current root and one current sub-key in a shared state,
 * over registry calls that store their values in files. The usual path is SetCurrentHKEY,
 * SetCurrentSubKey, reads or writes by value name, then CloseCurrentKey, which is where changes
 * are saved. The fixture points the registry at files in a temporary folder and resets the shared
 * state around each test. Some tests write or read values with the registry calls directly, to
 * check the layer against what is really stored. Misuse and failures are expected as message
 * boxes, which a recorder collects for comparison by exact text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "MessageRecorder.h"
#include "settings/RegAcces.h"
#include "TempDir.h"
#include "platform/FileRewrite.h"

namespace {

using namespace std::string_literals;

// Gives each test its own registry files and an empty layer state. Both are global, as is the
// rewrite fault, so all three are put back in TearDown.
class RegAccesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The system hive holds a single default value, written as @ in the file, which
        // AFullPathReadsTheSystemHive looks up. No user file is made, so each test starts without
        // stored settings.
        dir.Write("system.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID\\{0000}\\InprocServer32]\n@=\"/usr/lib/help.so\"\n");
        UseRegistryFiles(UserFile(), dir / "system.reg");
        CurrentRegState() = RegAccesState();
    }
    void TearDown() override
    {
        // The fault goes first, so that a test that ended early while saves were failing cannot
        // make the following ones fail.
        SetRewriteFault({});
        CurrentRegState() = RegAccesState();
        UseRegistryFiles("", "");
    }

    // The folder in this path is not created by SetUp. The first save has to create it together
    // with the file.
    std::string UserFile() const { return dir / "Marrowby/user.reg"; }

    // Opens "Sifton" for writing below the settings root.
    void OpenSifton(bool readOnly = false)
    {
        // The root is chosen by number: 0 is the user's settings, and the tests below use 1 for
        // the machine and 3 for the classes root. It must be chosen before a sub-key can be
        // opened.
        SetCurrentHKEY(0);
        // With false as the third argument the name is taken below RegistryRoot(), so the key is
        // Software\Marrowby\Sifton. With true the path is used as given.
        ASSERT_EQ(SetCurrentSubKey("Sifton", readOnly, false, false, KEY_ALL_ACCESS), ERROR_SUCCESS);
    }

    // A value of any type, written below the layer.
    void Store(const char* name, std::uint32_t type, const std::string& data)
    {
        // Going around the layer allows types that its setters do not write, such as 11, and
        // strings without a terminator. Exactly data.size() bytes are stored, so a caller that
        // wants a terminating zero must put it into the data.
        HKEY key;
        // The class parameter takes a pointer to non-const characters, to which a string literal
        // does not convert.
        char noClass[] = "";
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Marrowby\\Sifton", 0, noClass, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key, name, 0, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                                static_cast<std::uint32_t>(data.size())),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    // The stored type and bytes of a value, read below the layer.
    std::pair<std::uint32_t, std::string> Stored(const char* name)
    {
        // The checks here are EXPECT and not ASSERT because ASSERT returns without a value, which
        // a function with a result cannot do.
        HKEY key;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Marrowby\\Sifton", 0, KEY_READ, &key), ERROR_SUCCESS);
        std::uint8_t data[1024];
        // Goes in as the room in the buffer and comes back as the number of bytes stored,
        // terminators included.
        std::uint32_t size = sizeof data;
        std::uint32_t type = 0;
        EXPECT_EQ(RegQueryValueEx(key, name, nullptr, &type, data, &size), ERROR_SUCCESS) << name;
        RegCloseKey(key);
        return {type, std::string(reinterpret_cast<char*>(data), size)};
    }

    // Demands exactly one message since the last clearing, then clears the recorder, so successive
    // calls in a test each judge only their own action.
    void ExpectOneBox(const std::string& caption, const std::string& text)
    {
        // This must stop the function on a wrong count: with no box at all, messages[0] below
        // would not exist.
        ASSERT_EQ(boxes.Count(), 1u) << (boxes.Count() ? boxes.messages[0].text : "no box");
        EXPECT_EQ(boxes.messages[0].caption, caption);
        EXPECT_EQ(boxes.messages[0].text, text);
        EXPECT_EQ(boxes.messages[0].style, unsigned(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(boxes.messages[0].owner, nullptr);
        boxes.Clear();
    }

    TempDir dir;
    MessageRecorder boxes;
};

TEST_F(RegAccesTest, AMissingKeyOpenedReadOnlyAnswersEveryReadWithTheDefaultAndNoMessage)
{
    EXPECT_STREQ(RegistryRoot(), "Software\\Marrowby\\");
    SetCurrentHKEY(0);
    // Opened read-only, a missing key is not created. The code is returned without a message, and
    // noSuchKey makes the reads that follow answer with their defaults.
    EXPECT_EQ(SetCurrentSubKey("Sifton", true, false, false, KEY_ALL_ACCESS), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(CurrentRegState().noSuchKey);
    // Starts at a value that is neither of the two answers, so the 0 below proves that the read
    // has written it.
    std::int16_t found = 7;
    EXPECT_EQ(GetRegLong("Options", 5, &found), 5);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(GetRegShort("Options", -3), -3);
    char text[16] = "untouched";
    GetRegValueText("Name", text, sizeof text, "default", &found);
    EXPECT_STREQ(text, "default");
    EXPECT_EQ(GetRegValueVBDouble("Zoom", 1.5, &found), 1.5);
    EXPECT_EQ(GetRegValueSize("MRU"), 0u);
    // There is no real key to close, but the close still succeeds and ends the state that
    // noSuchKey stands for. Without a preceding open, the same call is reported as misuse, as the
    // "close nothing" case shows.
    EXPECT_EQ(CloseCurrentKey(false), ERROR_SUCCESS);
    EXPECT_FALSE(CurrentRegState().noSuchKey);
    // Here -1 means that no key was left open; 0 is the answer when one had to be closed.
    EXPECT_EQ(CheckAllRegKeysClosed(), -1);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Writes one value of each kind through the layer, checks type and bytes below it, then loads the
// file again and reads the values back through the layer.
TEST_F(RegAccesTest, EveryFieldTypeIsStoredAsItsRegistryTypeAndReadBack)
{
    OpenSifton();
    const char list[] = "a\0b\0";  // with the literal's own 0: a, 0, b, 0, 0
    const float single = 2.5f;
    // The bytes run from 200 to 243, all above 127, so treating them as signed or as text on the
    // way to the file and back would show.
    std::uint8_t placement[44];
    for (int i = 0; i < 44; ++i)
        placement[i] = static_cast<std::uint8_t>(200 + i);
    EXPECT_EQ(SetRegShort("Short", -2), ERROR_SUCCESS);
    EXPECT_EQ(SetRegLong("Long", 0x12345678), ERROR_SUCCESS);
    EXPECT_EQ(SetRegString("String", "text"), ERROR_SUCCESS);
    // A null name means the key's default value, which the direct registry calls and the readers
    // below address with an empty name.
    EXPECT_EQ(SetRegString(nullptr, "default value"), ERROR_SUCCESS);
    EXPECT_EQ(SetRegMultiString("Multi", list), ERROR_SUCCESS);
    EXPECT_EQ(SetRegMultiString("EmptyList", "\0"), ERROR_SUCCESS);
    EXPECT_EQ(SetReg("Single", &single, ftVBSingle), ERROR_SUCCESS);
    EXPECT_EQ(SetRegVBDouble("Double", -0.125), ERROR_SUCCESS);
    EXPECT_EQ(SetRegBinary("WindowPlacement", placement, sizeof placement), ERROR_SUCCESS);
    EXPECT_EQ(CloseCurrentKey(false), ERROR_SUCCESS);

    // A short is widened with its sign to 32 bits and stored low byte first, so -2 becomes FE FF
    // FF FF. The s suffix matters in the lines below, because it keeps the zeros inside the
    // literals.
    EXPECT_EQ(Stored("Short"), std::make_pair(std::uint32_t{REG_DWORD}, "\xfe\xff\xff\xff"s));
    EXPECT_EQ(Stored("Long"), std::make_pair(std::uint32_t{REG_DWORD}, "\x78\x56\x34\x12"s));
    EXPECT_EQ(Stored("String"), std::make_pair(std::uint32_t{REG_SZ}, "text\0"s));
    EXPECT_EQ(Stored(""), std::make_pair(std::uint32_t{REG_SZ}, "default value\0"s));
    EXPECT_EQ(Stored("Multi"), std::make_pair(std::uint32_t{REG_MULTI_SZ}, "a\0b\0\0"s));
    // An empty list is still two zeros, the literal's written one and its own terminator.
    EXPECT_EQ(Stored("EmptyList"), std::make_pair(std::uint32_t{REG_MULTI_SZ}, "\0\0"s));
    EXPECT_EQ(Stored("Single").first, std::uint32_t{REG_BINARY});
    EXPECT_EQ(Stored("Single").second.size(), 4u);
    EXPECT_EQ(Stored("Double").second.size(), 8u);
    EXPECT_EQ(Stored("WindowPlacement").second, std::string(reinterpret_cast<char*>(placement), 44));

    // A fresh start reads everything back from the file.
    UseRegistryFiles(UserFile(), dir / "system.reg");
    OpenSifton(true);
    std::int16_t found = 0;
    EXPECT_EQ(GetRegShort("Short", 0, &found), -2);
    // The layer's "found" flag is -1 for yes and 0 for no.
    EXPECT_EQ(found, -1);
    EXPECT_EQ(GetRegLong("Long", 0), 0x12345678);
    // Short and Long share one registry type, so a value written as a short can be read as a long
    // and keeps its sign.
    EXPECT_EQ(GetRegLong("Short", 0), -2);
    char text[64] = {};
    GetRegValueText("String", text, sizeof text, "", &found);
    EXPECT_STREQ(text, "text");
    GetRegValueText("", text, sizeof text, "", &found);
    EXPECT_STREQ(text, "default value");
    EXPECT_EQ(GetRegValueSize("Multi"), 5u);
    // Filling the buffer first shows that the zeros of the list are really copied. The five bytes
    // passed below are just enough, as the size of a list includes both zeros at its end.
    std::memset(text, 'x', sizeof text);
    GetRegValueText("Multi", text, 5, "", &found, REG_MULTI_SZ);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(std::string(text, 5), "a\0b\0\0"s);
    EXPECT_EQ(GetRegValueVBDouble("Double", 0, &found), -0.125);
    float singleBack = 0;
    GetRegValueBinary("Single", &singleBack, 4, &found);
    EXPECT_EQ(singleBack, 2.5f);
    std::uint8_t placementBack[44] = {};
    // The call returns the buffer it was given, so this compares addresses; the bytes are compared
    // by the memcmp below.
    EXPECT_EQ(GetRegValueBinary("WindowPlacement", placementBack, 44, &found), placementBack);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(std::memcmp(placement, placementBack, 44), 0);
    EXPECT_EQ(GetRegValueSize("WindowPlacement"), 44u);
    EXPECT_EQ(CloseCurrentKey(false), ERROR_SUCCESS);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RegAccesTest, ATextTooLongForTheBufferIsReportedAndTheDefaultIsCutToFit)
{
    // 300 characters and the terminator make the 301 bytes that the message asks for.
    Store("Long", REG_SZ, std::string(300, 'v') + '\0');
    OpenSifton(true);
    char buffer[260];
    std::int16_t found = -1;
    GetRegValueText("Long", buffer, sizeof buffer, std::string(400, 'd').c_str(), &found);
    ExpectOneBox("Function _GetRegValueText()",
                 "The buffer passed to GetRegValueText() for value \"Long\" was too small (260 bytes). It should be 301 "
                 "bytes");
    // The default of 400 characters is cut to 259, which leaves the last of the 260 bytes for the
    // terminator.
    EXPECT_EQ(std::string(buffer), std::string(259, 'd'));
    EXPECT_EQ(found, 0);

    std::memset(buffer, 'u', sizeof buffer);
    // With a null default there is nothing to put in place of the value, so the buffer must stay
    // as it was, though the message still appears.
    GetRegValueText("Long", buffer, sizeof buffer, nullptr, &found);
    EXPECT_EQ(boxes.Count(), 1u);
    boxes.Clear();
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(260, 'u'));

    // A missing value whose default does not fit.
    char small[10];
    // The default has 21 characters and needs 22 bytes. Ten bytes hold the first nine, "a
    // default", and the terminator.
    GetRegValueText("Missing", small, sizeof small, "a default of 20 chars", &found);
    ExpectOneBox("Function _GetRegValueText()",
                 "The buffer passed to GetRegValueText() for value \"Missing\" was too small (10 bytes) for the default "
                 "string. It should be 22 bytes");
    EXPECT_STREQ(small, "a default");
    EXPECT_EQ(CloseCurrentKey(false), ERROR_SUCCESS);
}

TEST_F(RegAccesTest, ReadingAValueOfAnotherTypeNamesBothTypes)
{
    Store("Options", REG_DWORD, "\x2a\0\0\0"s);
    Store("Name", REG_SZ, "text\0"s);
    Store("Odd", 11, "\x01\x02\x03\x04\x05\x06\x07\x08"s);
    Store("Expand", REG_EXPAND_SZ, "$HOME/x\0"s);
    Store("Unterminated", REG_SZ, "abc"s);
    // The messages put two backslashes between the key's path and the value's name, which is why
    // the literal ends with four.
    const std::string dud = "Dud Registry value type found for \"Software\\Marrowby\\Sifton\\\\";
    const std::string tail = ". Using wrong GetXXX() function";
    OpenSifton(true);
    char text[32];
    std::int16_t found = -1;
    std::int32_t number = 0;

    GetRegValueText("Options", text, sizeof text, "fallback", &found);
    ExpectOneBox("Function _GetRegValueText()",
                 dud + "Options\". Expected REG_SZ (i.e 1), but found REG_DWORD (i.e 4)" + tail);
    EXPECT_STREQ(text, "fallback");
    EXPECT_EQ(found, 0);

    // The five bytes of "text" with its zero do not fit the four of the number, hence this code.
    // The one message names the types and not the size.
    EXPECT_EQ(GetBinaryReg("Name", &number, ftLong, &found), ERROR_MORE_DATA);
    ExpectOneBox("Function GetBinaryReg()", dud + "Name\". Expected REG_DWORD (i.e 4), but found REG_SZ (i.e 1)" + tail);

    // Type 11 has no name in the layer's list, so the message shows it as unknown. The caller
    // still gets its default of 9.
    EXPECT_EQ(GetRegLong("Odd", 9), 9);
    ExpectOneBox("Function GetBinaryReg()",
                 dud + "Odd\". Expected REG_DWORD (i.e 4), but found (Unknown) (i.e 11)" + tail);

    EXPECT_EQ(GetRegValueVBDouble("Options", 2.0), 2.0);
    ExpectOneBox("Function _GetRegValueVBDouble()",
                 dud + "Options\". Expected REG_BINARY (i.e 3), but found REG_DWORD (i.e 4)" + tail);

    GetRegValueBinary("Name", text, sizeof text, &found);
    ExpectOneBox("Function _GetRegValueBinary()",
                 dud + "Name\". Expected REG_BINARY (i.e 3), but found REG_SZ (i.e 1)" + tail);

    // The last argument is the type the caller expects. A plain string is not accepted as a list,
    // although both are text.
    GetRegValueText("Name", text, sizeof text, "", &found, REG_MULTI_SZ);
    ExpectOneBox("Function _GetRegValueText()",
                 dud + "Name\". Expected REG_MULTI_SZ (i.e 7), but found REG_SZ (i.e 1)" + tail);

    // An expandable string is read as it is; a string stored without a terminator still ends.
    GetRegValueText("Expand", text, sizeof text, "", &found);
    EXPECT_STREQ(text, "$HOME/x");
    std::memset(text, 'x', sizeof text);
    GetRegValueText("Unterminated", text, sizeof text, "", &found);
    EXPECT_STREQ(text, "abc");
    // Three bytes cannot hold "abc" and a terminator. The text is cut to "ab" without a message,
    // unlike a terminated value that is too long.
    char exact[3];
    GetRegValueText("Unterminated", exact, sizeof exact, "", &found);
    EXPECT_STREQ(exact, "ab");
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(CloseCurrentKey(false), ERROR_SUCCESS);
}

// Runs each misuse from a clean state and checks the returned code, the caption and the exact text
// of the one message.
TEST_F(RegAccesTest, MisuseOfTheLayerIsReportedInItsOwnWords)
{
    // The action makes its own preparations and returns the code to compare. Where the function
    // called gives no code, as in "bad root", the action returns 0 itself.
    struct Case {
        const char* name;
        std::function<long()> action;
        long code;
        const char* caption;
        const char* text;
    };
    auto openSifton = [] {
        SetCurrentHKEY(0);
        return SetCurrentSubKey("Sifton", false, false, false, KEY_ALL_ACCESS);
    };
    // The same mistake can have different messages by path: a double backslash is named as such
    // when a key is opened read-only, but reported as a failed create, with the same code 87, when
    // it is opened for writing.
    const Case cases[] = {
        {"second open", [&] { openSifton(); return SetCurrentSubKey("Sifton\\Other", false, false, false); }, 4,
         "Function _SetCurrentSubKey()",
         "Found already-open key (\"Sifton\") while trying to open subkey \"Sifton\\Other\". Aborting"},
        {"bad root", [] { SetCurrentHKEY(7); return 0L; }, 0, "Function SetCurrentHKEY()",
         "Invalid new HKEY value (7) passed to SetCurrentHKEY(). Aborting"},
        {"no root", [] { CurrentRegState() = RegAccesState(); return SetCurrentSubKey("Sifton", true, false, false); },
         6, "Function _SetCurrentSubKey()", "Tried to open subkey \"Sifton\" when no root key was open. Aborting"},
        {"close nothing", [] { return CloseCurrentKey(false); }, 6, "Function _CloseCurrentKey()",
         "Tried to close an unopened or already-closed sub-key"},
        {"forgotten key", [&] { openSifton(); return static_cast<long>(CheckAllRegKeysClosed()); }, 0,
         "Function CheckAllRegKeysClosed()", "There is a still-open sub-key (\"Software\\Marrowby\\Sifton\")"},
        {"bad field type", [&] { openSifton(); return SetReg("x", "y", static_cast<eFieldTypes>(9)); }, 13,
         "Function SetReg()", "Invalid eFieldTypes parameter (9) passed to function for value \"x\""},
        {"read as a string", [&] { openSifton(); std::int32_t n; return GetBinaryReg(nullptr, &n, ftString, nullptr); },
         13, "Function GetBinaryReg()", "Invalid eFieldTypes parameter (2) passed to function for value \"(Default)\""},
        {"write without a key", [] { SetCurrentHKEY(0); return SetRegLong("Options", 1); }, 6, "Function SetReg()",
         "API call RegSetValueEx() returned ERROR_INVALID_HANDLE for value Options. No key is open"},
        {"write to a read-only key",
         [] { SetCurrentHKEY(0); SetCurrentSubKey("Sifton", true, false, false); return SetRegLong("Options", 1); }, 5,
         "Function SetReg()",
         "You tried to write to \"Options\" in key \"Software\\Marrowby\\Sifton\". You do not have permission"},
        {"double backslash", [] { SetCurrentHKEY(0); return SetCurrentSubKey("Sifton\\\\Font", true, false, false); },
         87, "Function _SetCurrentSubKey()",
         "An invalid path (Software\\Marrowby\\Sifton\\\\Font) was passed to API function RegOpenKeyEx(). Contains a "
         "double backslash"},
        {"double backslash to create",
         [] { SetCurrentHKEY(0); return SetCurrentSubKey("Sifton\\\\Font", false, false, false); }, 87,
         "Function _SetCurrentSubKey()",
         "Error code 87 returned by API call RegCreateKeyEx() while trying to access key "
         "\"Software\\Marrowby\\Sifton\\\\Font\""},
        {"write to the machine", [] { SetCurrentHKEY(1); return SetCurrentSubKey("SOFTWARE\\X", false, true, false); },
         5, "Function _SetCurrentSubKey()",
         "You tried to open a Windows Registry key on this machine in read-write mode. You do not have access "
         "permission. You may need administrator rights"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.action(), c.code);
        ExpectOneBox(c.caption, c.text);
        // Cases such as "second open" leave Sifton open, so it is closed before the state is
        // reset. The boxes are cleared last, in case the close itself reported something.
        CloseCurrentKey(true);
        CurrentRegState() = RegAccesState();
        boxes.Clear();
    }
}

TEST_F(RegAccesTest, AFailedRootChoiceLeavesNoRootAndAFailedOpenNoKey)
{
    // An invalid root leaves none selected, so the open that follows fails with an invalid handle
    // and does not fall back on an earlier root.
    SetCurrentHKEY(7);
    boxes.Clear();
    EXPECT_EQ(SetCurrentSubKey("Sifton", false, false, false), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CurrentRegState().subKey, nullptr);
    boxes.Clear();

    // This root is valid but cannot be opened for writing. The refused open must leave neither a
    // key nor a path behind, or a later open would find a key that seems to be in use.
    SetCurrentHKEY(1);
    EXPECT_EQ(SetCurrentSubKey("SOFTWARE\\X", false, true, false), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CurrentRegState().subKey, nullptr);
    EXPECT_TRUE(CurrentRegState().path.empty());
    EXPECT_EQ(CloseCurrentKey(true), ERROR_SUCCESS);
}

TEST_F(RegAccesTest, TheForgottenKeyIsClosedAndItsValuesSaved)
{
    OpenSifton();
    SetRegLong("Options", 3);
    // The check does more than report: it closes the key, and closing saves the value. The file
    // must therefore hold the 3, as eight hex digits, and a second check finds nothing open.
    EXPECT_EQ(CheckAllRegKeysClosed(), 0);
    boxes.Clear();
    EXPECT_EQ(CurrentRegState().subKey, nullptr);
    EXPECT_NE(ReadFileBytes(UserFile()).find("\"Options\"=dword:00000003"), std::string::npos);
    EXPECT_EQ(CheckAllRegKeysClosed(), -1);
}

TEST_F(RegAccesTest, ASaveThatFailsIsReportedAtCloseAndTheOldFileStays)
{
    // Stored before the fault is set, so there is an old file with the value 1 to compare with
    // after the failed save.
    Store("Options", REG_DWORD, "\x01\0\0\0"s);
    const std::string old = ReadFileBytes(UserFile());
    // The function is asked at each step of rewriting the file and returns an error number, or 0
    // to let the step go on. Only the write fails, as on a full disk.
    SetRewriteFault([](RewriteStep step, std::size_t) { return step == RewriteStep::Write ? ENOSPC : 0; });
    OpenSifton();
    // Setting a value succeeds because it does not touch the file yet; the failure appears at the
    // close, where ENOSPC turns into code 112.
    EXPECT_EQ(SetRegLong("Options", 2), ERROR_SUCCESS);
    EXPECT_EQ(CloseCurrentKey(false), ERROR_DISK_FULL);
    ExpectOneBox("Function _CloseCurrentKey()",
                 "Error code 112 returned by API call RegCloseKey() while closing key \"Sifton\"");
    EXPECT_EQ(ReadFileBytes(UserFile()), old);
    // After the failed save the key stays open with its new value, so the second close below can
    // try again and write the 2.
    EXPECT_NE(CurrentRegState().subKey, nullptr);

    SetRewriteFault({});
    EXPECT_EQ(CloseCurrentKey(false), ERROR_SUCCESS);
    EXPECT_NE(ReadFileBytes(UserFile()).find("\"Options\"=dword:00000002"), std::string::npos);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RegAccesTest, AFullPathReadsTheSystemHive)
{
    // Root 3 is the classes root, which is read from the system file that SetUp wrote. The path
    // has no settings prefix because the third argument below is true, and RelativePath() returns
    // it unchanged.
    SetCurrentHKEY(3);
    ASSERT_EQ(SetCurrentSubKey("CLSID\\{0000}\\InprocServer32", true, true, false), ERROR_SUCCESS);
    EXPECT_STREQ(CurrentRegState().RelativePath(), "CLSID\\{0000}\\InprocServer32");
    char path[260];
    std::int16_t found = 0;
    GetRegValueText("", path, sizeof path, "", &found, REG_SZ);
    EXPECT_EQ(found, -1);
    EXPECT_STREQ(path, "/usr/lib/help.so");
    EXPECT_EQ(CloseCurrentKey(false), ERROR_SUCCESS);
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
