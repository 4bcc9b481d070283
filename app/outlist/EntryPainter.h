#pragma once
// Drawing one entry of the output list: on the screen by the list's delegate and on paper by
// printing, with the same code. Match and replacement entries get the line-number column, a grey
// rule, tab stops and their highlighted spans; the other kinds are drawn as they stand.

#include <string_view>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "outlist/ListAppearance.h"
#include "output/OutputEntry.h"

class QPainter;
class QPaintDevice;

struct TEntryPaintStyle {
    int tabWidth = 35;     // distance of the tab stops, from the entry's left edge
    int lineNoWidth = 0;   // width of the number column; 0 hides it
    QFont textFont;
    QFont highlightFont;          // the spans of a row that is not selected
    QFont selectedFont;
    QFont selectedHighlightFont;  // bold
    QFont canvasFont;             // line numbers and the notice, error and location lines
    QColor background, textColour, searchColour, replColour, locationColour, errorColour;
    QColor selectedBackground, selectedText;
    QColor replBand;  // behind replacement text, so that a light replacement colour stays readable
};

// A band colour that the text colour `text` reads well on: dark behind light text, light
// behind dark text.
QColor ContrastingBand(const QColor& text);
// The contrast ratio of two colours by their relative luminance, from 1 (none) to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The style for an appearance: fonts, colours (system colours from `palette`) and the tab
// width, (6 - 1) average character widths of the font on `device` (the screen when null).
TEntryPaintStyle MakePaintStyle(const TListAppearance& appearance, const QPalette& palette,
                                QPaintDevice* device = nullptr);

// Draws the entry (`entry` begins with its kind byte) into `rect`, filling it first.
void DrawEntry(QPainter& painter, const QRect& rect, std::string_view entry, const TSFListData* data, bool selected,
               const TEntryPaintStyle& style);

// A piece of an entry's text in one band, at x from the entry's left edge.
struct TEntryRun {
    QString text;
    int x = 0;
    bool highlighted = false;
};
using TEntryBand = std::vector<TEntryRun>;

// The entry's text laid out in bands no wider than `width`, for paper: a run that would cross
// the right edge goes on in the next band (after its last blank that fits, else after the last
// character that fits), which starts under the text: at the text column of a numbered line, one
// tab stop in otherwise. With `width` 0, one band however wide. `device` as for MakePaintStyle.
std::vector<TEntryBand> LayoutEntry(std::string_view entry, const TEntryPaintStyle& style, int width,
                                    QPaintDevice* device = nullptr);

// Draws one band of the entry's layout into `rect`, filling it first; the line number goes
// into the first band only, the number column's rule into every band.
void DrawEntryBand(QPainter& painter, const QRect& rect, std::string_view entry, const TSFListData* data,
                   bool selected, const TEntryPaintStyle& style, const TEntryBand& band, bool first);

// How wide the entry is drawn, from its left edge; `device` as for MakePaintStyle.
int EntryWidth(std::string_view entry, const TSFListData* data, const TEntryPaintStyle& style,
               QPaintDevice* device = nullptr);

// How a line break inside a line entry is shown: a replacement text with line feeds makes one
// entry of several lines of the file, and the list shows one row per entry.
inline constexpr QChar kLineBreakMark{0x21B5};

// Bytes of a line or a name as text: UTF-8 where they are valid UTF-8, else code page 1252.
QString DecodeEntryBytes(std::string_view bytes);
