// The output list's font and colours: stored in "OutListDetails" in the stored colour layout,
// read at start-up, changed in their window and painted by the list.

#include "MainFormFixture.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <map>

#include "outlist/ListAppearance.h"
#include "ModalAction.h"
#include "outlist/OutListForm.h"
#include "outlist/OutputListView.h"

namespace {

using namespace std::string_literals;

// The full path under HKEY_CURRENT_USER, for the tests' direct registry calls. StoreColour passes
// TSettingsKey just the last two parts.
const char kKey[] = "Software\\Marrowby\\Sifton\\OutListDetails";

// Each test works through the settings and the window together: values stored before Open() are
// there for start-up to read, and Close() followed by Open() stands for a restart, so what the
// second window shows must have come from the settings.
class ListAppearanceTest : public MainFormTest {
protected:
    // The values stored under "OutListDetails" by name; empty when there is no key.
    std::map<std::string, std::uint32_t> StoredValues() const
    {
        std::map<std::string, std::uint32_t> values;
        HKEY key = nullptr;
        // Any failure to open gives the same empty map, so a caller that must tell a missing key
        // from a key without values has to open the key itself, as the reset test does.
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return values;
        for (std::uint32_t i = 0;; ++i) {
            char name[300];
            // The call overwrites both sizes with the lengths it returned, so they are set back to
            // the full buffer sizes in every round; otherwise a short name would leave too little
            // room for a longer one after it.
            std::uint32_t nameSize = sizeof name, type = 0, size = 4;
            std::uint8_t data[300] = {};
            size = sizeof data;
            if (RegEnumValue(key, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS)
                break;
            // The bytes are put together lowest first: 12 A0 34 00 gives 0x0034A012. The cast on
            // the last byte keeps a set top bit, as in 0x8000000D, out of signed arithmetic. A
            // value of another type is entered as 0, which shows that it exists but not what it
            // holds.
            values[name] = type == REG_DWORD ? data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24 : 0;
        }
        RegCloseKey(key);
        return values;
    }
    // Call this before Open(), since colours are read at start-up. The ASSERT leaves just this
    // helper when it fails; the calling test runs on.
    void StoreColour(const char* name, std::uint32_t value)
    {
        TSettingsKey key("Sifton\\OutListDetails", false);
        ASSERT_TRUE(key.IsOpen());
        // SetRegLong is given no key, so `key` has to stay open around it. The cast keeps the
        // bits: 0x8000000D goes in as a negative number.
        SetRegLong(name, static_cast<std::int32_t>(value));
    }
    // Opens the configuration window from the main window's action and runs `steps` in it.
    void Configure(std::function<void(TfrmOutList*)> steps)
    {
        // The steps are registered before the action is triggered, because they run while the
        // modal window is open. Each caller ends its steps by clicking OK, Cancel or Reset.
        OnNextModal<TfrmOutList>(steps);
        window->OptionsConfigOutList->trigger();
    }
    // Clicks `button` of the configuration window and answers the colour dialog with `colour`.
    static void PickColourWith(QPushButton* button, const QColor& colour)
    {
        // The answer must be waiting before the click opens the dialog. This nests inside the
        // steps of Configure, one modal window over another.
        OnNextModal<QColorDialog>([colour](QColorDialog* dialog) {
            dialog->setCurrentColor(colour);
            dialog->accept();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void PickFontWith(QPushButton* button, const QFont& font)
    {
        OnNextModal<QFontDialog>([font](QFontDialog* dialog) {
            dialog->setCurrentFont(font);
            dialog->accept();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The list as it is on screen, with a location line, a match and an error line.
    QImage PaintedList()
    {
        TOutputListModel& model = *window->listModel;
        model.ClearEntries();
        TSFListData data{7, 0, 0};
        model.AddEntry("\x06/tmp/a.txt (ASCII)"s, nullptr);
        model.AddEntry("\x02" "some \x03needle\x04 here"s, &data);
        // The literal is split because C is a hex digit: written in one piece, the escape would
        // run on and take it in.
        model.AddEntry("\x05" "Could not open /tmp/b.txt"s, nullptr);
        model.PublishEntries();
        window->show();
        window->LineList->resize(500, 200);
        // Grabbing the viewport renders the rows without the frame and scroll bars, so a colour
        // found in the image comes from the list's own painting.
        return window->LineList->viewport()->grab().toImage();
    }
    // The match is exact, leaving out alpha. Smoothed glyph edges are blends and do not count, so
    // a text colour is found once one pixel is fully covered.
    static bool Has(const QImage& image, const QColor& colour)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == colour.rgb())
                    return true;
        return false;
    }
};

TEST(ListAppearanceLayout, ColourValuesKeepRedInTheLowByteAndTheTopBitNamesASystemColour)
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Highlight, QColor(4, 5, 6));
    struct Case {
        std::uint32_t value;
        QColor colour;
    } cases[] = {
        {255, Qt::red},
        {0xFF0000, Qt::blue},
        {0x563412, QColor(0x12, 0x34, 0x56)},
        {0x80000005, QColor(1, 2, 3)},  // the system colour "window"
        {0x8000000D, QColor(4, 5, 6)},  // the highlight
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveColour(c.value, palette).rgb(), c.colour.rgb()) << c.value;
        // A system colour has no way back: the palette's QColor(1, 2, 3) corresponds to 0x030201,
        // not to 0x80000005.
        if (!(c.value & 0x80000000u)) {
            EXPECT_EQ(ColourValue(c.colour), c.value);
        }
    }
}

// The sign of the height matters: -16 gives 20 but 16 gives 17. Bold adds one to the negative
// height, making 21, while a bold 20 gets the same single extra unit as the plain 16.
TEST(ListAppearanceLayout, ItemHeightFollowsTheFontsHeight)
{
    struct Case {
        int height;
        bool bold;
        int item;
    } cases[] = {{-16, false, 20}, {-16, true, 21}, {16, false, 17}, {-10, false, 12}, {20, true, 21}};
    for (const Case& c : cases)
        EXPECT_EQ(ItemHeightFromFont(c.height, c.bold), c.item) << c.height << (c.bold ? " bold" : "");
}

TEST_F(ListAppearanceTest, OneChangedColourIsTheOnlyValueWrittenAndIsPaintedNowAndAfterARestart)
{
    Open();
    const QColor green(0x12, 0xA0, 0x34);
    Configure([&](TfrmOutList* form) {
        PickColourWith(form->btnSrchExprCol, green);
        // The sample shows the new colour at once.
        EXPECT_EQ(form->edSrchExpr->palette().color(QPalette::Text).rgb(), green.rgb());
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    // Comparing the whole map also catches any extra value written. Red 0x12 sits in the low byte,
    // hence 0x34A012.
    EXPECT_EQ(StoredValues(), (std::map<std::string, std::uint32_t>{{"SearchExprColour", 0x34A012}}));
    EXPECT_TRUE(Has(PaintedList(), green));

    Close();
    Open();
    EXPECT_EQ(window->LineList->Appearance().searchExprColour, 0x34A012u);
    EXPECT_TRUE(Has(PaintedList(), green));
}

TEST_F(ListAppearanceTest, StoredColoursAreReadAtStartUpIncludingSystemColours)
{
    StoreColour("BackGrndColour", 0x8000000D);  // the highlight
    StoreColour("ErrorLineColour", 0x00FF00);   // green
    StoreColour("LocationLineColour", 0xFF00FF);  // magenta
    Open();
    QImage list = PaintedList();
    EXPECT_TRUE(Has(list, window->LineList->palette().color(QPalette::Active, QPalette::Highlight)));
    // This relies on the palette's highlight and base colours being different.
    EXPECT_FALSE(Has(list, window->LineList->palette().color(QPalette::Active, QPalette::Base)));
    EXPECT_TRUE(Has(list, QColor(0, 0xFF, 0)));
    EXPECT_TRUE(Has(list, QColor(0xFF, 0, 0xFF)));
    EXPECT_TRUE(Has(list, Qt::red)) << "the search colour keeps its default";
}

TEST_F(ListAppearanceTest, AChosenFontIsStoredWholeAndComesBackAfterARestart)
{
    Open();
    QFont chosen(QStringLiteral("DejaVu Sans Mono"), 15);
    chosen.setBold(true);
    Configure([&](TfrmOutList* form) {
        PickFontWith(form->btnFont, chosen);
        EXPECT_EQ(form->lblFontName->text(), QStringLiteral("(DejaVu Sans Mono)"));
        EXPECT_TRUE(form->edErrLine->font().bold());
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    std::map<std::string, std::uint32_t> stored = StoredValues();
    for (const char* name : {"Name", "Height", "Size", "Charset", "Bold", "Italic", "Pitch"})
        EXPECT_EQ(stored.count(name), 1u) << name;
    EXPECT_EQ(stored["Size"], 15u);
    EXPECT_EQ(stored["Bold"], 0xFFFFFFFFu);
    // Subscripting the map would create a missing name as 0, so this check means something because
    // the loop above has already counted the names.
    EXPECT_EQ(stored["Italic"], 0u);
    EXPECT_EQ(stored["Pitch"], 2u);
    EXPECT_EQ(stored.count("SearchExprColour"), 0u) << "colours that did not change are not written";

    Close();
    Open();
    const QFont& font = window->LineList->Appearance().font;
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(font.pointSize(), 15);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(window->LineList->RowHeight(), ItemHeightFromFont(FontHeightValue(font), true));
}

TEST_F(ListAppearanceTest, CancelAfterPickingChangesNothing)
{
    Open();
    // A copy, not a reference, so that it keeps the state from before the window was opened.
    const TListAppearance before = window->LineList->Appearance();
    Configure([&](TfrmOutList* form) {
        PickColourWith(form->btnBackgrdCol, Qt::yellow);
        PickColourWith(form->btnNormTextCol, Qt::white);
        // The normal text is white on the background in both the first two samples.
        for (QLineEdit* sample : {form->edBackgrdCol, form->edNormalText}) {
            EXPECT_EQ(sample->palette().color(QPalette::Text).rgb(), QColor(Qt::white).rgb());
            EXPECT_EQ(sample->palette().color(QPalette::Base).rgb(), QColor(Qt::yellow).rgb());
        }
        PickFontWith(form->btnFont, QFont(QStringLiteral("DejaVu Serif"), 20));
        QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(StoredValues().empty());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.Texts().empty()) << "a missing key is no error: " << boxes.Texts().front();
    EXPECT_EQ(window->LineList->Appearance().backgroundColour, before.backgroundColour);
    EXPECT_EQ(window->LineList->Appearance().normTextColour, before.normTextColour);
    EXPECT_EQ(window->LineList->Appearance().font, before.font);
    EXPECT_FALSE(Has(PaintedList(), Qt::yellow));
}

TEST_F(ListAppearanceTest, ResetRemovesTheStoredValuesAndGivesTheDefaults)
{
    StoreColour("BackGrndColour", 0x00FFFF);  // yellow
    StoreColour("SearchExprColour", 0xFF0000);
    Open();
    // Proves that the stored yellow was really painted; without it, finding no yellow after the
    // reset would show nothing.
    ASSERT_TRUE(Has(PaintedList(), Qt::yellow));
    Configure([&](TfrmOutList* form) { QTest::mouseClick(form->btnReset, Qt::LeftButton); });
    HKEY key = nullptr;
    // Opened directly because the key itself must be gone, not merely emptied.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    const TListAppearance& now = window->LineList->Appearance();
    const TListAppearance defaults;
    EXPECT_EQ(now.backgroundColour, defaults.backgroundColour);
    EXPECT_EQ(now.searchExprColour, defaults.searchExprColour);
    // The default font is the window's own, so it is compared with that and not with `defaults`.
    EXPECT_EQ(now.font, window->font());
    QImage list = PaintedList();
    EXPECT_FALSE(Has(list, Qt::yellow));
    EXPECT_TRUE(Has(list, Qt::red));
    EXPECT_TRUE(boxes.Texts().empty());

    Close();
    Open();
    EXPECT_EQ(window->LineList->Appearance().searchExprColour, defaults.searchExprColour);
}

}  // namespace
