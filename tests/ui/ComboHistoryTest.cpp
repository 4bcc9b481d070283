// Combo-box histories in the real registry file: newest first, ten entries, equal entries
// replaced, and a stored value that never outgrows what is read back.
#include "ui/ComboHistory.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include "MessageRecorder.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"
#include "TempSettings.h"

namespace {

QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Types each text into the combo box and leaves it, as the user does.
void Enter(QComboBox& combo, const QStringList& texts, bool ignoreCase)
{
    for (const QString& text : texts) {
        combo.setEditText(text);
        AddToComboHistory(&combo, ignoreCase);
    }
}

class ComboHistoryTest : public ::testing::Test {
protected:
    ComboHistoryTest() { combo.setEditable(true); }

    TempSettings settings;
    MessageRecorder messages;
    QComboBox combo;
};

TEST_F(ComboHistoryTest, NewestFirstTenEntriesEqualOnesReplaced)
{
    Enter(combo, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, false);
    EXPECT_EQ(Items(combo), QStringList({"j", "i", "h", "g", "f", "e", "d", "c", "b", "a"}));
    Enter(combo, {"k"}, false);
    EXPECT_EQ(Items(combo), QStringList({"k", "j", "i", "h", "g", "f", "e", "d", "c", "b"}));
    EXPECT_EQ(combo.currentText(), "k");

    // An entry that is there already moves to the top; letter case counts only when asked to.
    Enter(combo, {"D"}, false);
    EXPECT_EQ(Items(combo).mid(0, 2), QStringList({"D", "k"}));
    EXPECT_TRUE(Items(combo).contains("d"));
    Enter(combo, {"E"}, true);
    EXPECT_EQ(Items(combo).mid(0, 3), QStringList({"E", "D", "k"}));
    EXPECT_FALSE(Items(combo).contains("e"));
    EXPECT_EQ(combo.count(), 10);
    EXPECT_EQ(combo.currentText(), "E");

    // Leaving an empty box changes nothing.
    Enter(combo, {""}, true);
    EXPECT_EQ(combo.count(), 10);
    EXPECT_EQ(combo.itemText(0), "E");
}

TEST_F(ComboHistoryTest, SavedAsMultiStringAndLoadedBack)
{
    Enter(combo, {"*.cpp;*.h", "Grüße", "two words"}, true);
    SaveComboHistory(&combo, "FileSpecs", false);
    const auto stored = settings.Stored("Sifton", "FileSpecs");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, REG_MULTI_SZ);
    const char expected[] = "two words\0Grüße\0*.cpp;*.h\0";  // and the literal's own 0
    EXPECT_EQ(stored->second, std::string(expected, sizeof expected));

    // Loaded with the key opened by the caller, as the windows do.
    QComboBox again;
    again.setEditable(true);
    again.addItem("left over");
    {
        TSettingsKey key("Sifton", true);
        ASSERT_TRUE(key.IsOpen());
        LoadComboHistory(&again, "FileSpecs", true);
    }
    EXPECT_EQ(Items(again), QStringList({"two words", "Grüße", "*.cpp;*.h"}));
    EXPECT_EQ(again.currentText(), "two words");
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(ComboHistoryTest, EmptyHistoryIsTwoZeroBytesAndAMissingOneClearsTheBox)
{
    SaveComboHistory(&combo, "SearchStrings", false);
    const auto stored = settings.Stored("Sifton", "SearchStrings");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->second, std::string("\0\0", 2));

    combo.addItem("old");
    combo.setEditText("old");
    LoadComboHistory(&combo, "SearchStrings", false);
    EXPECT_EQ(combo.count(), 0);
    combo.addItem("old");
    LoadComboHistory(&combo, "NoSuchValue", false);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(ComboHistoryTest, WrittenValueStaysWithinTheBytesReadBack)
{
    struct Case {
        std::vector<int> lengths;  // newest first
        int kept;
    };
    const Case cases[] = {
        {{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}, 8},  // 8 * 1001 + 1 = 8009
        {{4095, 4094}, 2},                                                   // exactly 8192 bytes
        {{4095, 4095}, 1},                                                   // one byte too many
        {{10, 8200, 10}, 1},  // an entry that does not fit ends the list: older ones stay out too
        {{8191}, 0},
    };
    for (const Case& c : cases) {
        QComboBox box;
        box.setEditable(true);
        for (std::size_t i = 0; i < c.lengths.size(); ++i)
            box.addItem(QString(c.lengths[i], QChar('a' + static_cast<int>(i))));
        SaveComboHistory(&box, "SearchStrings", false);
        const auto stored = settings.Stored("Sifton", "SearchStrings");
        ASSERT_TRUE(stored);
        EXPECT_LE(stored->second.size(), 8192u);

        QComboBox loaded;
        loaded.setEditable(true);
        LoadComboHistory(&loaded, "SearchStrings", false);
        ASSERT_EQ(loaded.count(), c.kept) << c.lengths.size() << " entries, first " << c.lengths[0];
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(loaded.itemText(i), box.itemText(i));
    }
    EXPECT_EQ(messages.Count(), 0u) << messages.Texts().front();
}

}  // namespace

TEST(NewHistoryComboTest, TypedTextIsTakenAsTypedAndTheWholeHistoryDropsDown)
{
    std::unique_ptr<QComboBox> box(NewHistoryCombo(nullptr, "cboFind"));
    EXPECT_EQ(box->objectName(), "cboFind");
    EXPECT_EQ(box->maxVisibleItems(), kComboHistoryEntries);
    box->addItems({"abcdef", "other"});
    box->setEditText(QString());
    box->show();
    QApplication::setActiveWindow(box.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    // Typing the start of an older entry and pressing Enter neither completes it nor adds an item.
    box->lineEdit()->setFocus();
    QTest::keyClicks(box->lineEdit(), "abc");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->currentText(), "abc");
    EXPECT_EQ(Items(*box), (QStringList{"abcdef", "other"}));
}
