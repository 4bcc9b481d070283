#pragma once
// The editor hand-off over a private settings file, per-user data folder and editor library
// folder: stored editor choices, recording stand-in editors and a fresh binding state.

#include <sys/stat.h>
#include <unistd.h>

#include <QTest>

#include "editorchoice/EditorBinder.h"
#include "editorchoice/EditorSettings.h"
#include "MainFormFixture.h"

class EditorHandoffTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        editorHandoff = TEditorHandoffState();
    }
    void TearDown() override
    {
        MainFormTest::TearDown();
        UnloadEditorLibrary(nullptr);
        editorHandoff = TEditorHandoffState();
        SetEditorProgramFolder("");
    }

    // The settings the selection dialog stores.
    void StoreEditor(int kind, const std::string& path, const std::string& alternateName = "")
    {
        TSettingsKey key("Sifton", false);
        ASSERT_TRUE(key.IsOpen());
        SetRegShort("Default Text Editor", static_cast<std::int16_t>(kind));
        SetRegString("DfltEditorPath", path.c_str());
        if (!alternateName.empty())
            SetRegString("Alternate Editor", alternateName.c_str());
    }

    // A program that writes its arguments (argv[0] first), each ended by a line feed, to
    // `path`.args and ends.
    std::string WriteRecorder(const std::string& relative)
    {
        const std::string path = dir / relative;
        dir.Write(relative, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                            "mv \"$0.part\" \"$0.args\"\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    // The arguments a recorder was started with, waiting for it to write them.
    static std::vector<std::string> RecordedArguments(const std::string& recorder)
    {
        const std::string file = recorder + ".args";
        struct stat status;
        EXPECT_TRUE(QTest::qWaitFor([&] { return stat(file.c_str(), &status) == 0; }, 20000)) << file;
        std::vector<std::string> lines;
        std::string text = ReadFileBytes(file), line;
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        unlink(file.c_str());
        return lines;
    }
    // A folder that stands in for the program's folder, with `names` linked to the build's files.
    std::string ProgramFolderWith(const std::vector<std::pair<std::string, std::string>>& names)
    {
        const std::string folder = dir.MakeDir("program");
        for (const auto& [name, built] : names)
            EXPECT_EQ(symlink((std::string(SIFTON_BUILD_DIR) + "/" + built).c_str(), (folder + "/" + name).c_str()), 0);
        SetEditorProgramFolder(folder);
        return folder;
    }
};
