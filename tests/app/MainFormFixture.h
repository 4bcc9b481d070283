/*
 * Gives a test a main window whose settings, runtime files and temporary files live in one
 * temporary folder. SetUp points the environment and the registry layer into that folder before
 * the test builds a window with Open; TearDown destroys the window before it takes the registry
 * files away. The helpers read the list, the status line and combo boxes back as plain strings for
 * comparison. A helper that goes through the window needs Open first, because the pointer is empty
 * until then.
 */
#pragma once
// A main window over a private settings file, runtime folder and temporary folder, with every
// message box recorded.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "main/MainForm.h"
#include "MessageRecorder.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"
#include "output/OutputEntry.h"
#include "outlist/OutputListModel.h"
#include "TempDir.h"
#include "platform/registry/Registry.h"

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.MakeDir("config");
        dir.MakeDir("run");
        // Sets the mode whatever the umask was: a runtime folder under the XDG rules belongs to
        // its user alone.
        chmod((dir / "run").c_str(), 0700);
        dir.MakeDir("tmp");
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        UseRegistryFiles(dir / "config/Marrowby/user.reg", dir / "system.reg");
        CurrentRegState() = RegAccesState();
    }
    void TearDown() override
    {
        // The window saves its settings as it ends, so it has to go while the registry files are
        // still named.
        window.reset();
        CurrentRegState() = RegAccesState();
        UseRegistryFiles("", "");
        unsetenv("TMPDIR");
    }

    TMainFrm& Open(const std::vector<std::string>& arguments = {})
    {
        // The new window is built before the assignment destroys the old one, so on a second call
        // both exist for a moment.
        window = std::make_unique<TMainFrm>(arguments);
        return *window;
    }
    // Ends the window as the program does, saving its settings.
    void Close() { window.reset(); }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> texts;
        const TOutputListModel& model = *window->listModel;
        for (int i = 0; i < model.EntryCount(); ++i) {
            texts.emplace_back();
            PlainEntryText(model.EntryText(i), model.EntryData(i), true, texts.back());
        }
        return texts;
    }
    std::string Status() const { return window->StatusText(0).toStdString(); }
    static std::string Text(const QComboBox* combo) { return combo->currentText().toStdString(); }
    static std::vector<std::string> Items(const QComboBox* combo)
    {
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i).toStdString());
        return items;
    }
    QToolButton* SearchButton() const { return window->findChild<QToolButton*>("btnSearch"); }

    // A value of the settings key "Sifton", written below the settings layer.
    void StoreShort(const char* name, std::int16_t value)
    {
        // A failed ASSERT_TRUE returns from this helper only; the calling test goes on.
        TSettingsKey key("Sifton", false);
        ASSERT_TRUE(key.IsOpen());
        SetRegShort(name, value);
    }

    TempDir dir;
    MessageRecorder boxes;
    // Declared after dir and boxes, so a window still set at the end is destroyed before them.
    std::unique_ptr<TMainFrm> window;
};
