#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "outlist/EntryPainter.h"

namespace {

using namespace std::string_literals;

constexpr int kWidth = 900;

// Paints one entry into an image of one row and reports the columns where a colour lands.
class PaintedRow {
public:
    PaintedRow(const std::string& entry, const TSFListData* data, bool selected, const TEntryPaintStyle& style)
        : height(QFontMetrics(style.textFont).height()), image(kWidth, height, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawEntry(painter, QRect(0, 0, kWidth, height), entry, data, selected, style);
    }

    // The columns holding a pixel close to `colour`.
    std::vector<int> Columns(const QColor& colour) const
    {
        std::vector<int> columns;
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < height; ++y) {
                QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                    std::abs(c.blue() - colour.blue()) < 40) {
                    columns.push_back(x);
                    break;
                }
            }
        return columns;
    }

    // Whether the column is one grey rule from top to bottom.
    bool RuleAt(int x) const
    {
        for (int y = 0; y < height; ++y)
            if (image.pixelColor(x, y) != QColor(128, 128, 128))
                return false;
        return true;
    }

    int height;
    QImage image;
};

class EntryPainterTest : public ::testing::Test {
protected:
    EntryPainterTest()
    {
        TListAppearance appearance;
        appearance.font = QFont(QStringLiteral("DejaVu Sans"));
        appearance.font.setPixelSize(20);
        style = MakePaintStyle(appearance, QPalette());
        style.lineNoWidth = 60;
        style.background = Qt::white;
    }
    int Advance(const QString& text) const { return QFontMetrics(style.textFont).horizontalAdvance(text); }
    // The first text column after the number column.
    int TextLeft() const { return style.lineNoWidth + 4; }

    TEntryPaintStyle style;
    TSFListData data{12, 0, 0};
};

// Every column in the colour lies in one of the spans, and every span holds some of them.
void ExpectColourIn(const std::vector<int>& columns, const std::vector<std::pair<int, int>>& spans)
{
    for (int x : columns) {
        bool inside = false;
        for (auto [from, to] : spans)
            inside = inside || (x >= from - 1 && x <= to + 1);
        EXPECT_TRUE(inside) << "colour at column " << x;
    }
    for (auto [from, to] : spans) {
        bool hit = false;
        for (int x : columns)
            hit = hit || (x >= from && x <= to);
        EXPECT_TRUE(hit) << "no colour in " << from << ".." << to;
    }
}

TEST_F(EntryPainterTest, MatchesAreColouredWhereTheyStandAndTabsGoToTheNextStop)
{
    PaintedRow row("\x02" "\x03int\x04 a;\t\x03int\x04 b;"s, &data, false, style);
    int left = TextLeft();
    int afterA = left + Advance("int") + Advance(" a;");
    int stop = (afterA / style.tabWidth + 1) * style.tabWidth;
    ExpectColourIn(row.Columns(style.searchColour), {{left, left + Advance("int")}, {stop, stop + Advance("int")}});
}

TEST_F(EntryPainterTest, ALinesOwnLowBytesAreShownAndNeverColoured)
{
    // The line "ab<3>cd needle ef<4>gh" with "needle" found.
    PaintedRow row("\x02" "ab\x01" "3cd \x03needle\x04 ef\x01" "4gh"s, &data, false, style);
    int start = TextLeft() + Advance(QStringLiteral("ab\u2403cd "));
    ExpectColourIn(row.Columns(style.searchColour), {{start, start + Advance("needle")}});
    // The placeholders are drawn: there is ink between "ab" and "cd".
    int picture = TextLeft() + Advance("ab");
    bool ink = false;
    for (int x = picture + 1; x < picture + Advance(QStringLiteral("\u2403")) - 1; ++x)
        for (int y = 0; y < row.height; ++y)
            ink = ink || row.image.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(ink);
}

TEST_F(EntryPainterTest, KindsColoursSelectionAndTheNumberColumn)
{
    // A replacement in its own colour, with no number but the rule.
    PaintedRow replaced("\x03" "a \x03new\x04"s, &data, false, style);
    int left = TextLeft() + Advance("a ");
    ExpectColourIn(replaced.Columns(style.replColour), {{left, left + Advance("new")}});
    EXPECT_TRUE(replaced.RuleAt(style.lineNoWidth + 1));

    // A cut inside a match: the highlight runs to the end of the text.
    PaintedRow cut("\x02" "ab\x03" "cd ef"s, &data, false, style);
    int from = TextLeft() + Advance("ab");
    ExpectColourIn(cut.Columns(style.searchColour), {{from, from + Advance("cd ef")}});

    // The line number in the location colour, left of the rule.
    PaintedRow numbered("\x02" "x"s, &data, false, style);
    ExpectColourIn(numbered.Columns(style.locationColour), {{0, Advance("12")}});

    // A selected row has no match colour.
    PaintedRow selected("\x02" "\x03int\x04"s, &data, true, style);
    EXPECT_TRUE(selected.Columns(style.searchColour).empty());
    EXPECT_FALSE(selected.Columns(style.selectedBackground).empty());

    // Suppressed numbers: no rule, text from the left edge.
    style.lineNoWidth = 0;
    PaintedRow bare("\x02" "\x03int\x04"s, &data, false, style);
    for (int x = 0; x < kWidth; ++x)
        EXPECT_FALSE(bare.RuleAt(x)) << x;
    ExpectColourIn(bare.Columns(style.searchColour), {{0, Advance("int")}});

    // Location and error lines in their colours, markers not interpreted.
    PaintedRow location("\x06/src/a.txt (ascii, Unix)"s, nullptr, false, style);
    EXPECT_FALSE(location.Columns(style.locationColour).empty());
    PaintedRow error("\x05" "a.bin is binary"s, nullptr, false, style);
    EXPECT_FALSE(error.Columns(style.errorColour).empty());
    EXPECT_TRUE(error.Columns(style.locationColour).empty());
}

TEST_F(EntryPainterTest, ReplacementTextStandsOnABandItReadsWellOn)
{
    const QColor defaultColour = style.replColour;
    const QColor colours[] = {defaultColour, Qt::yellow, Qt::white, Qt::black, Qt::blue, QColor(0, 255, 255)};
    for (const QColor& colour : colours) {
        style.replColour = colour;
        style.replBand = ContrastingBand(colour);
        EXPECT_GE(ContrastRatio(colour, style.replBand), 4.5) << colour.name().toStdString();
        PaintedRow replaced("\x03" "a \x03new\x04 b"s, &data, false, style);
        // The band fills the span from top to bottom and nothing outside it.
        const int from = TextLeft() + Advance("a ");
        const int to = from + Advance("new");
        EXPECT_EQ(replaced.image.pixelColor(from + 1, 0), style.replBand) << colour.name().toStdString();
        EXPECT_EQ(replaced.image.pixelColor(to - 1, replaced.height - 1), style.replBand);
        EXPECT_EQ(replaced.image.pixelColor(from - 2, 0), style.background);
        EXPECT_EQ(replaced.image.pixelColor(to + 2, 0), style.background);
    }
    // The default yellow on white would be hard to read without it.
    EXPECT_LT(ContrastRatio(defaultColour, Qt::white), 2.0);
    // Matches and selected rows get no band.
    PaintedRow match("\x02" "\x03new\x04"s, &data, false, style);
    EXPECT_EQ(match.image.pixelColor(TextLeft() + 1, 0), style.background);
    PaintedRow selected("\x03" "\x03new\x04"s, &data, true, style);
    EXPECT_EQ(selected.image.pixelColor(TextLeft() + 1, 0), style.selectedBackground);
}

TEST_F(EntryPainterTest, ALineBreakAReplacementPutInIsShownAsAMarkInTheReplacementColour)
{
    // "A.B" with "." replaced by a line break: the file holds A, a line break, B.
    const QFontMetrics span(style.highlightFont);
    const int mark = TextLeft() + Advance("A");
    PaintedRow replaced("\x03" "A\x03\n\x04" "B"s, &data, false, style);
    ExpectColourIn(replaced.Columns(style.replColour), {{mark, mark + span.horizontalAdvance(kLineBreakMark)}});
    // "B" stands after the mark, not where the mark is.
    const int width = EntryWidth("\x03" "A\x03\n\x04" "B"s, &data, style);
    EXPECT_EQ(width, EntryWidth("\x03" "A\x03\u21B5\x04" "B"s, &data, style));
    EXPECT_GT(width, EntryWidth("\x03" "AB"s, &data, style));
    // CR LF shows as one mark, the same row.
    PaintedRow crLf("\x03" "A\x03\r\n\x04" "B"s, &data, false, style);
    EXPECT_EQ(crLf.image, replaced.image);
}

TEST(EntryBytes, DecodeAsUtf8WhereValidElseCodePage1252)
{
    EXPECT_EQ(DecodeEntryBytes("plain"), QStringLiteral("plain"));
    EXPECT_EQ(DecodeEntryBytes("caf\xC3\xA9"), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(DecodeEntryBytes("\x80 caf\xE9"), QStringLiteral("\u20AC caf\u00E9"));
}

}  // namespace
