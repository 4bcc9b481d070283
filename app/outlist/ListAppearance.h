#pragma once
// The output list's font and six colours. Colour values keep the stored layout: red in the
// lowest byte, then green and blue; a value with the top bit set names a system colour by the
// index in its lowest byte.

#include <cstdint>

#include <QColor>
#include <QFont>
#include <QPalette>

struct TListAppearance {
    static constexpr std::uint32_t kDefaultBackground = 2147483653u;  // the system colour "window"
    static constexpr std::uint32_t kDefaultNormText = 0;              // black
    static constexpr std::uint32_t kDefaultSearchExpr = 255;          // red
    static constexpr std::uint32_t kDefaultReplText = 838599;         // yellow
    static constexpr std::uint32_t kDefaultLocationLine = 16711680;   // blue
    static constexpr std::uint32_t kDefaultErrorLine = 128;           // maroon

    QFont font;  // the application's default font unless configured
    std::uint32_t backgroundColour = kDefaultBackground;
    std::uint32_t normTextColour = kDefaultNormText;
    std::uint32_t searchExprColour = kDefaultSearchExpr;
    std::uint32_t replTextColour = kDefaultReplText;
    std::uint32_t locationLineColour = kDefaultLocationLine;
    std::uint32_t errorLineColour = kDefaultErrorLine;
};

// The colour a stored value stands for; system colours come from `palette`.
QColor ResolveColour(std::uint32_t value, const QPalette& palette);
// The stored value of a plain colour.
std::uint32_t ColourValue(const QColor& colour);

// The settings key of the list's appearance, relative to the settings root.
inline constexpr const char* kListAppearanceKey = "Sifton\\OutListDetails";

// Reads the font and the six colours from "OutListDetails"; a missing key or value keeps the
// default of `appearance`'s font (a fresh application font) and of the colours.
void LoadListAppearance(TListAppearance& appearance);

// Stores `changed` over `current`: the whole font when `fontChanged`, then each colour that
// differs. `current` takes the new values; nothing is written for values that did not change.
void SaveListAppearance(TListAppearance& current, const TListAppearance& changed, bool fontChanged);

// Deletes the key "OutListDetails". A key that is not there counts as deleted; any other
// failure is reported and answered with false.
bool DeleteListAppearance();

// The font's height as it is stored: negative, the character height in pixels.
int FontHeightValue(const QFont& font);
// The height of a list row for a font of the stored height `height`: 1.05 times a cell height
// (height >= 0), 1.2 times a character height (1.3 when bold), rounded up.
int ItemHeightFromFont(int height, bool bold);
