/*
 * Runs the sfreg program as a separate process and checks its exit status, its output and the
 * registry file it leaves behind. Each test makes one temporary directory and passes it to its
 * runs as XDG_CONFIG_HOME, so what one run stores is there for the next. Values go in with set and
 * are read back with show or straight from Marrowby/user.reg; the last test is a table of commands
 * that must fail, each with its status and part of its message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

// Runs the build's sfreg with `arguments`, its settings kept in `config`.
ProgramRun Sfreg(const TempDir& config, const std::vector<std::string>& arguments)
{
    return RunProgram("sfreg", arguments, config.Path(), {"XDG_CONFIG_HOME=" + config.Path()});
}

const std::string kKey = "HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton";

TEST(Sfreg, SetValuesOfEveryTypeAndShowThemAsTheStoreWritesThem)
{
    TempDir config;
    // Each row is a value name, a TYPE and the data. The empty name stands for the key's default
    // value, which is shown as @.
    const std::vector<std::vector<std::string>> sets = {
        {"Options", "dword", "42"},
        {"Negative", "dword", "-2"},
        {"Mask", "dword", "0xFFFFFFFF"},
        {"", "sz", "C:\\temp \"quoted\""},
        {"Bytes", "binary", "01,ff,7a"},
        {"History", "multi_sz", "first", "second"},
        {"Nothing", "multi_sz"},
        {"Path", "expand_sz", "$HOME"},
    };
    for (const auto& set : sets) {
        std::vector<std::string> arguments = {"set", kKey};
        arguments.insert(arguments.end(), set.begin(), set.end());
        ProgramRun run = Sfreg(config, arguments);
        EXPECT_EQ(run.status, 0) << set[0] << ": " << run.err;
    }
    // Numbers come out as 32 bits, so 42 is 0000002a and -2 wraps to fffffffe. In multi_sz each
    // string ends with 00 and the list with one more, so an empty list is written as 00,00.
    const std::string expected =
        "[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n"
        "\"Options\"=dword:0000002a\n"
        "\"Negative\"=dword:fffffffe\n"
        "\"Mask\"=dword:ffffffff\n"
        "@=\"C:\\\\temp \\\"quoted\\\"\"\n"
        "\"Bytes\"=hex:01,ff,7a\n"
        "\"History\"=hex(7):66,69,72,73,74,00,73,65,63,6f,6e,64,00,00\n"
        "\"Nothing\"=hex(7):00,00\n"
        "\"Path\"=hex(2):24,48,4f,4d,45,00\n";
    // Key names are found whatever their letter case, but the heading keeps the case the key was
    // created with.
    ProgramRun show = Sfreg(config, {"show", "hkey_current_user\\SOFTWARE\\marrowby\\sifton"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out, expected);
    EXPECT_NE(ReadFileBytes(config / "Marrowby/user.reg").find(expected + "\n"), std::string::npos);
}

TEST(Sfreg, DeleteRemovesAValueOrAWholeKey)
{
    TempDir config;
    ASSERT_EQ(Sfreg(config, {"set", kKey, "", "sz", "default"}).status, 0);
    ASSERT_EQ(Sfreg(config, {"set", kKey, "Keep", "dword", "1"}).status, 0);
    // Nothing is stored in OutListDetails itself; the key exists only on the way to Deeper and
    // must take it along when deleted.
    ASSERT_EQ(Sfreg(config, {"set", kKey + "\\OutListDetails\\Deeper", "Bold", "dword", "1"}).status, 0);

    // An empty name deletes the default value, while leaving the name out, as in the next command,
    // deletes the whole key.
    EXPECT_EQ(Sfreg(config, {"delete", kKey, ""}).status, 0);
    EXPECT_EQ(Sfreg(config, {"delete", kKey + "\\OutListDetails"}).status, 0);
    EXPECT_EQ(Sfreg(config, {"show", kKey}).out,
              "[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n\"Keep\"=dword:00000001\n");
    EXPECT_EQ(Sfreg(config, {"show", kKey + "\\OutListDetails\\Deeper"}).status, 1);
}

TEST(Sfreg, ExitStatusSaysWhetherSomethingWasMissingOrWentWrong)
{
    TempDir config;
    ASSERT_EQ(Sfreg(config, {"set", kKey, "Options", "dword", "1"}).status, 0);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;  // part of the message on standard error
    };
    // Status 1 means the key or value is not there, 2 that the command or the registry call was
    // wrong. 4294967296 is 2^32, one more than a dword holds.
    const Case cases[] = {
        {{"show", kKey + "\\Missing"}, 1, "no such key"},
        {{"delete", kKey + "\\Missing"}, 1, "no such key"},
        {{"delete", kKey, "Missing"}, 1, "no such value \"Missing\""},
        {{"delete", kKey + "\\Missing", "Options"}, 1, "no such key"},
        {{"set", kKey, "x", "qword", "1"}, 2, "unknown TYPE"},
        {{"set", kKey, "x", "dword", "12abc"}, 2, "dword"},
        {{"set", kKey, "x", "dword", "4294967296"}, 2, "dword"},
        {{"set", kKey, "x", "binary", "01,1ff"}, 2, "binary"},
        {{"set", kKey, "x", "multi_sz", "a", "", "b"}, 2, "empty string"},
        {{"set", kKey, "x", "sz"}, 2, "exactly one"},
        {{"set", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marrowby", "x", "sz", "y"}, 2,
         "You tried to open a Windows Registry key on this machine in read-write mode"},
        {{"set", kKey + "\\\\Double", "x", "sz", "y"}, 2, "Error code 87 returned by API call RegCreateKeyEx()"},
        {{"show", "HKEY_SOMEWHERE\\Software"}, 2, "KEY must begin with"},
        {{"show"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        ProgramRun run = Sfreg(config, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[0] << " " << c.arguments.back();
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // The failed commands must leave the key as it was, with no value x.
    EXPECT_EQ(Sfreg(config, {"show", kKey}).out,
              "[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n\"Options\"=dword:00000001\n");
}

}  // namespace
