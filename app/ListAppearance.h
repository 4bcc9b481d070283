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
