// Saving the output list from the main window: the format dialog, the file dialog, the format
// choice kept in the settings, and the file the user gets.

#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

#include "text/TextEncoding.h"
#include "MainFormFixture.h"
#include "ModalAnswer.h"
#include "outlist/SaveFileFormat.h"
#include "VectorEntries.h"

namespace {

class SaveOutput : public MainFormTest {
protected:
    VectorEntries entries{
        {"\x06/src/a.txt", std::nullopt},
        {"\x02one \x03int\x04 here", TSFListData{4, 0, 8}},
    };

    std::unique_ptr<TfrmSaveFileFormat> NewDialog(const TListAppearance& appearance = {})
    {
        return std::make_unique<TfrmSaveFileFormat>(nullptr, true, appearance, QPalette(), IgnoreCase, "int",
                                                    entries);
    }

    // Clicks OK and answers the file dialog with `name` (or cancels it when empty); returns the
    // filters and the default suffix the file dialog offered.
    std::pair<QStringList, QString> ClickOkAndAnswer(TfrmSaveFileFormat& dialog, const std::string& name)
    {
        std::pair<QStringList, QString> offered;
        WhenModal<QFileDialog>([&offered, name](QFileDialog* files) {
            offered = {files->nameFilters(), files->defaultSuffix()};
            if (name.empty()) {
                files->reject();
                return;
            }
            files->selectFile(QString::fromStdString(name));
            static_cast<QDialog*>(files)->accept();
        });
        dialog.btnOK->click();
        return offered;
    }

    std::optional<std::pair<std::uint32_t, std::string>> StoredChoice()
    {
        TSettingsKey key("Sifton", true);
        if (!key)
            return std::nullopt;
        std::int16_t found = 0;
        std::int16_t value = GetRegShort("SaveFileAsRichText", 7, &found);
        if (!found)
            return std::nullopt;
        return std::make_pair(std::uint32_t(REG_DWORD), std::to_string(value));
    }
};

std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

}  // namespace

TEST_F(SaveOutput, FormatChoiceDecidesTheFileAndIsRemembered)
{
    // No stored choice: rich text. A white normal-text colour is written black.
    TListAppearance whiteText;
    whiteText.normTextColour = 0xFFFFFF;
    auto dialog = NewDialog(whiteText);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Select file format");
    EXPECT_TRUE(dialog->rbtnRichText->isChecked());
    EXPECT_FALSE(dialog->Panel->isEnabled());
    EXPECT_EQ(dialog->normTextColour, QColor(0, 0, 0));
    auto [filters, suffix] = ClickOkAndAnswer(*dialog, dir / "rich");
    EXPECT_EQ(filters, QStringList({"Rich Text files (*.rtf)", "All files (*.*)"}));
    EXPECT_EQ(suffix, "rtf");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const std::string rtf = ReadFileBytes(dir / "rich.rtf");
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;"), std::string::npos) << rtf;
    dialog.reset();
    EXPECT_EQ(StoredChoice()->second, "-1");

    // Plain text chosen: a .txt file whose heading names the search and its options.
    dialog = NewDialog();
    dialog->rbtnText->setChecked(true);
    std::tie(filters, suffix) = ClickOkAndAnswer(*dialog, dir / "plain");
    EXPECT_EQ(filters, QStringList({"Text files (*.txt)", "All files (*.*)"}));
    EXPECT_EQ(suffix, "txt");
    std::vector<std::string> lines = Lines(ReadFileBytes(dir / "plain.txt"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("Sifton - search for \"int\" (", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].back(), ')');
    EXPECT_EQ(lines[1], "(Options: CaseSensitive N, WholeWord N, FilenameOnly N, Wildcards N)");
    EXPECT_EQ(lines[2], std::string(44, '-'));
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[5], "4\tone int here");
    dialog.reset();
    EXPECT_EQ(StoredChoice()->second, "0");

    // The next dialog starts with the last choice; cancelling the file dialog writes nothing
    // but keeps the choice made.
    dialog = NewDialog();
    EXPECT_TRUE(dialog->rbtnText->isChecked());
    dialog->rbtnRichText->setChecked(true);
    ClickOkAndAnswer(*dialog, "");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    dialog.reset();
    EXPECT_EQ(StoredChoice()->second, "-1");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SaveOutput, ReadOnlyFileIsReportedAndKept)
{
    const std::string path = dir.Write("kept.txt", "old");
    chmod(path.c_str(), 0444);
    auto dialog = NewDialog();
    dialog->rbtnText->setChecked(true);
    ClickOkAndAnswer(*dialog, path);
    EXPECT_EQ(ReadFileBytes(path), "old");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0].rfind("The file \"" + path + "\" already exists and Sifton cannot delete it.", 0), 0u)
        << boxes.Texts()[0];
}

TEST_F(SaveOutput, SaveActionWritesTheListOfASearch)
{
    dir.Write("tree/a.txt", "one needle\nnothing\nneedle two \xE9 needle\n");
    Open({"-S", "needle", "-F", "*.txt", "-P", dir / "tree", "-X"});
    window->chNoTextCheck->setChecked(true);  // the byte 0xE9 is no reason to skip the file
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->listModel->rowCount() > 0 && !window->run->Running(); }));
    ASSERT_TRUE(window->FileSaveToFile->isEnabled()) << ::testing::PrintToString(Entries());
    WhenModal<TfrmSaveFileFormat>([this](TfrmSaveFileFormat* format) {
        format->rbtnText->setChecked(true);
        WhenModal<QFileDialog>([this](QFileDialog* files) {
            files->selectFile(QString::fromStdString(dir / "list.txt"));
            static_cast<QDialog*>(files)->accept();
        });
        format->btnOK->click();
    });
    window->FileSaveToFile->trigger();

    std::vector<std::string> lines = Lines(ReadFileBytes(dir / "list.txt"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Sifton - search for \"needle\" (", 0), 0u) << lines[0];
    // The entries as the list shows them: an 8-bit line in UTF-8.
    std::vector<std::string> shown;
    for (const std::string& entry : Entries()) {
        shown.emplace_back();
        AppendShownLine(entry, shown.back());
    }
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), shown);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "3\tneedle two \xC3\xA9 needle"), lines.end());
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
}
