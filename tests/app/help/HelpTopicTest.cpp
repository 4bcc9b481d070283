// Help start-up and topic requests against a stand-in help viewer control, registered in a
// temporary system hive and loaded with dlopen: the addresses it is given, and every message.
#include "help/Htmlhlp.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MessageRecorder.h"
#include "TempDir.h"
#include "TempSettings.h"

namespace {

const std::string kStandIn = std::string(SIFTON_BUILD_DIR) + "/libHelpControlStandIn.so";

// Text of a registry file whose one key holds controlPath as its default value, the "@" entry. The
// path goes in unescaped, so it must hold no quote or backslash.
std::string Hive(const std::string& controlPath)
{
    return "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32]\n"
           "@=\"" +
           controlPath + "\"\n";
}

bool StartsWith(const std::string& text, const std::string& start)
{
    // compare() clamps the count to what text holds, so a text shorter than start compares unequal
    // instead of throwing.
    return text.compare(0, start.size(), start) == 0;
}

// Runs in a folder of its own; the stand-in writes its calls into a log.
class HelpTopicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a null buffer getcwd allocates one of the right size with malloc, so it is released
        // with free and not delete.
        char* cwd = getcwd(nullptr, 0);
        savedDir = cwd;
        free(cwd);
        setenv("HELP_STANDIN_LOG", (logDir / "calls.log").c_str(), 1);
    }
    // Help is closed while the log variable is still set, and the old current folder is restored
    // before the members are destroyed, since the tests move into work, which is a temporary
    // folder. Tests that closed help themselves get a second CloseHelp here.
    void TearDown() override
    {
        CloseHelp();
        EXPECT_EQ(chdir(savedDir.c_str()), 0);
        unsetenv("HELP_STANDIN_LOG");
    }

    // Cuts the log at its newlines: "a\nb\n" gives "a" and "b". Text after the last newline is
    // left out, so a call counts once its line is complete.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        const std::string log = ReadFileBytes(logDir / "calls.log");
        for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(log.substr(start, end - start));
        return lines;
    }

    static bool StandInLoaded()
    {
        // RTLD_NOLOAD returns a handle only if the library is already in the process, and does not
        // load it. A handle obtained this way still adds a reference, which dlclose gives back so
        // that asking does not keep the control loaded.
        void* module = dlopen(kStandIn.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (module)
            dlclose(module);
        return module != nullptr;
    }

    TempDir logDir;
    TempDir work;
    std::string savedDir;
    MessageRecorder messages;
};

TEST_F(HelpTopicTest, AddressesOfTopics)
{
    TempSettings settings(Hive(kStandIn));
    TempDir elsewhere;
    const std::string chm = elsewhere.Write("Sifton.chm", "ITSF");

    // Not in the current folder: the full path found along the search folders.
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    // The first folder does not exist, so the search has to go on to the second.
    ASSERT_TRUE(InitHelpSearching({work / "nothing-here", elsewhere.Path()}));
    EXPECT_EQ(ShowHelpTopic(nullptr, "Main window", "The_main_window.htm"), 1);
    EXPECT_EQ(ShowHelpTopic(nullptr, "The built-in editor window", "BltinEd\\The_built-in_editor_window.htm"), 1);
    EXPECT_EQ(ShowHelpTopic(nullptr, "Sifton", nullptr), 1);
    CloseHelp();

    // In the current folder: the bare file name, ahead of any on the search path.
    work.Write("Sifton.chm", "ITSF");
    ASSERT_TRUE(InitHelpSearching({elsewhere.Path()}));
    EXPECT_EQ(ShowHelpTopic(nullptr, "Customer Support", "Misc\\Customer_Support.htm"), 1);
    CloseHelp();

    // Each CloseHelp adds one "18 (null)" line after the topics of its session. A null topic
    // yields the file alone, without the "::/HTML_Files" part, and the second session shows the
    // bare name although elsewhere still holds a copy.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "0 " + chm + "::/HTML_Files\\The_main_window.htm",
                           "0 " + chm + "::/HTML_Files\\BltinEd\\The_built-in_editor_window.htm",
                           "0 " + chm,
                           "18 (null)",
                           "0 Sifton.chm::/HTML_Files\\Misc\\Customer_Support.htm",
                           "18 (null)",
                       }));
    EXPECT_EQ(messages.Count(), 0u);
    // After CloseHelp, help is off until it is started again.
    EXPECT_EQ(ShowHelpTopic(nullptr, "Main window", "The_main_window.htm"), 0);
    EXPECT_EQ(messages.Count(), 1u);
}

TEST_F(HelpTopicTest, TheRealSearchPathFindsTheHelpFileBesideTheProgram)
{
    TempSettings settings(Hive(kStandIn));
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    ASSERT_EQ(HelpSearchFolders().front(), SIFTON_BUILD_DIR);
    ASSERT_TRUE(InitHelp());
    EXPECT_EQ(ShowHelpTopic(nullptr, "Main window", "The_main_window.htm"), 1);
    // The log is read before TearDown closes help, so there is no closing line in it yet.
    EXPECT_EQ(Calls(), std::vector<std::string>{"0 " SIFTON_BUILD_DIR "/Sifton.chm::/HTML_Files\\The_main_window.htm"});
}

TEST_F(HelpTopicTest, AFailedStartUpNeverLoadsTheControl)
{
    const std::string cannotFindControl =
        "Cannot find the path of the HTML Help file HHCTRL.OCX. You will not be able to access the Sifton help "
        "utility\nPlease contact Marrowby Pty Ltd (see Help | About...)";
    struct Case {
        std::string hive;
        bool helpFileThere;
        std::string message;     // the start of the start-up message
        std::string systemText;  // the system's words in it, if any
        std::string searchFolder = {};  // instead of the folder that holds the help file
    };
    const std::string cannotFindHelpFile =
        "Cannot find the path of the HTML Help file Sifton.chm. You will not be able to access the Sifton help "
        "utility\nPlease contact Marrowby Pty Ltd (see Help | About...)";
    // The rows fail in turn on a hive without the key, a control path with no file, a control path
    // too long for the system, a missing help file and a search folder too long for the system.
    // 5000 characters in one path component exceed the 255 that Linux file systems commonly allow.
    const Case cases[] = {
        {"REGEDIT4\n", true, cannotFindControl, ""},
        {Hive(work / "no/HHCTRL.OCX"), true, cannotFindControl, ""},
        {Hive("/" + std::string(5000, 'd') + "/HHCTRL.OCX"), true, cannotFindControl, "File name too long"},
        {Hive(kStandIn), false, cannotFindHelpFile, "No such file or directory"},
        {Hive(kStandIn), true, cannotFindHelpFile, "File name too long", "/" + std::string(5000, 'f')},
    };
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    TempDir folder;
    for (const Case& c : cases) {
        TempSettings settings(c.hive);
        // The folder is shared by the rows, so the file is written or removed anew for each.
        if (c.helpFileThere)
            folder.Write("Sifton.chm", "ITSF");
        else
            unlink((folder / "Sifton.chm").c_str());
        messages.Clear();
        EXPECT_FALSE(InitHelpSearching({c.searchFolder.empty() ? folder.Path() : c.searchFolder}));
        ASSERT_EQ(messages.Count(), 1u) << c.hive;
        const std::string said = messages.Texts()[0];
        EXPECT_TRUE(StartsWith(said, c.message)) << said;
        // Without expected system words the message must match to the last character, so an added
        // error text fails the row too.
        if (c.systemText.empty())
            EXPECT_EQ(said, c.message);
        else
            EXPECT_NE(said.find(c.systemText), std::string::npos) << said;
        EXPECT_EQ(ShowHelpTopic(nullptr, "Main window", "The_main_window.htm"), 0);
        ASSERT_EQ(messages.Count(), 2u);
        EXPECT_EQ(messages.Texts()[1],
                  "The help file for Sifton (Sifton.chm) has not been loaded. Please put it into a directory on the "
                  "path and run this again");
        EXPECT_FALSE(StandInLoaded());
        CloseHelp();
    }
    // Read after the CloseHelp of each row, so closing help that never started must not reach the
    // control either.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(HelpTopicTest, ControlThatDoesNotLoadOrWindowThatDoesNotOpen)
{
    const std::string notALibrary = work.Write("HHCTRL.OCX", "not a shared library");
    work.Write("Sifton.chm", "ITSF");
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    {
        TempSettings settings(Hive(notALibrary));
        // Start-up succeeds because the registered file exists; that it is no library shows only
        // when the first topic request tries to load it. An empty folder list is enough, as
        // Sifton.chm lies in the current folder.
        ASSERT_TRUE(InitHelpSearching({}));
        EXPECT_EQ(ShowHelpTopic(nullptr, "Main window", "The_main_window.htm"), 0);
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_TRUE(StartsWith(messages.Texts()[0], "Cannot load the HTML Help DLL \"HHCTRL.OCX\" (" + notALibrary +
                                                        "). You will not be able to use the Sifton help utility. "
                                                        "Please contact Marrowby Pty Ltd (see Help | About...)"))
            << messages.Texts()[0];
        // Help stays off for the rest of the run.
        EXPECT_EQ(ShowHelpTopic(nullptr, "Main window", "The_main_window.htm"), 0);
        ASSERT_EQ(messages.Count(), 2u);
        EXPECT_TRUE(StartsWith(messages.Texts()[1], "The help file for Sifton (Sifton.chm) has not been loaded."));
        CloseHelp();
    }
    TempSettings settings(Hive(kStandIn));
    messages.Clear();
    ASSERT_TRUE(InitHelpSearching({}));
    EXPECT_EQ(ShowHelpTopic(nullptr, "Commit changes window", "NoSuchTopic.htm"), 0);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_TRUE(StartsWith(messages.Texts()[0], "Cannot activate the \"Commit changes window\" Help file"));
    EXPECT_NE(messages.Texts()[0].find("No such file or directory"), std::string::npos) << messages.Texts()[0];
    // Help stays available after a window that did not open.
    EXPECT_EQ(ShowHelpTopic(nullptr, "Commit changes window", "Commit_window.htm"), 1);
    EXPECT_EQ(messages.Count(), 1u);
}

}  // namespace
