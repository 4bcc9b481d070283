/*
 * Builds two 256-entry case tables at start-up, one for ASCII and one for code page 1252, and
 * switches between them by repointing three pointers that the inline functions of the header index
 * with a byte. The tables live as long as the process, so the pointers stay valid after a switch.
 * Word flags have one table of their own, which no switch touches.
 */
#include "platform/CharTable.h"

#include <array>
#include <cstring>

namespace {

struct Table {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> isUpper{};
};

// The flag is set for the capital only: after Pair(t, 0xE9, 0xC9), 0xC9 counts as upper case and
// 0xE9 does not.
void Pair(Table& t, unsigned char lowerCase, unsigned char upperCase)
{
    t.upper[lowerCase] = upperCase;
    t.lower[upperCase] = lowerCase;
    t.isUpper[upperCase] = 1;
}

Table MakeAsciiTable()
{
    Table t;
    // Each byte maps to itself first, so bytes without a case partner pass through unchanged.
    for (int i = 0; i < 256; ++i) {
        t.upper[i] = static_cast<unsigned char>(i);
        t.lower[i] = static_cast<unsigned char>(i);
    }
    for (int c = 'a'; c <= 'z'; ++c)
        Pair(t, static_cast<unsigned char>(c), static_cast<unsigned char>(c - 'a' + 'A'));
    return t;
}

// Code page 1252: ASCII plus the accented letters and the few letters in 0x80-0x9F.
Table MakeCp1252Table()
{
    Table t = MakeAsciiTable();
    Pair(t, 0x9A, 0x8A);  // s caron
    Pair(t, 0x9C, 0x8C);  // oe
    Pair(t, 0x9E, 0x8E);  // z caron
    Pair(t, 0xFF, 0x9F);  // y diaeresis
    // Capitals lie 0x20 lower, so 0xE9 pairs with 0xC9. Skipping 0xF7 also leaves 0xD7, the
    // multiplication sign, alone.
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7)  // the division sign is no letter
            Pair(t, static_cast<unsigned char>(c), static_cast<unsigned char>(c - 0x20));
    return t;
}

const Table asciiTable = MakeAsciiTable();
const Table cp1252Table = MakeCp1252Table();
const char* currentName = "C";

std::array<unsigned char, 256> MakeWordFlags()
{
    std::array<unsigned char, 256> flags{};
    for (int c = 0; c < 256; ++c)
        flags[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return flags;
}

const std::array<unsigned char, 256> wordFlagTable = MakeWordFlags();

}  // namespace

namespace chartable {
const unsigned char* upperMap = asciiTable.upper.data();
const unsigned char* lowerMap = asciiTable.lower.data();
const unsigned char* upperFlags = asciiTable.isUpper.data();
const unsigned char* const wordFlags = wordFlagTable.data();
}  // namespace chartable

bool SetCharLocale(const char* name)
{
    const Table* table = nullptr;
    if (name && std::strcmp(name, ".ACP") == 0) {
        table = &cp1252Table;
        currentName = ".ACP";
    } else if (name && std::strcmp(name, "C") == 0) {
        table = &asciiTable;
        currentName = "C";
    } else {
        return false;
    }
    chartable::upperMap = table->upper.data();
    chartable::lowerMap = table->lower.data();
    chartable::upperFlags = table->isUpper.data();
    return true;
}

const char* CharLocaleName() { return currentName; }
