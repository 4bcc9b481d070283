/*
 * Carries a window's placement between the window, a record in memory and 44 bytes in the
 * registry. Construction loads the stored record or else takes the window's own, and destruction
 * stores the present placement unless Write() has already run. The destructor may still read
 * through `window`, so the window object has to outlive this one.
 */
#include "settings/WindowPlacement.h"

#include <new>

#include "common/ErrorReport.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"

namespace {

constexpr const char* kValueName = "WindowPlacement";

void PutLittleEndian(std::uint8_t* out, std::uint32_t value)
{
    // Shifting makes the stored bytes independent of the machine's byte order: 44 becomes 2C 00 00
    // 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetLittleEndian(const std::uint8_t* in)
{
    std::uint32_t value = 0;
    // Widened before the shift, because a byte of 0x80 or more moved up 24 places would overflow a
    // signed int.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

// The eleven fields in stored order, as unsigned 32-bit numbers.
struct FieldList {
    std::uint32_t values[11];
};

// This order is the stored format, and DecodePlacement() relies on the same indexes. Negative
// coordinates survive the round trip: -1 becomes 0xFFFFFFFF and is cast back to -1.
FieldList FieldsOf(const tagWINDOWPLACEMENT& r)
{
    auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    return {{r.length, r.flags, r.showCmd, u(r.ptMinPosition.x), u(r.ptMinPosition.y), u(r.ptMaxPosition.x),
             u(r.ptMaxPosition.y), u(r.rcNormalPosition.left), u(r.rcNormalPosition.top), u(r.rcNormalPosition.right),
             u(r.rcNormalPosition.bottom)}};
}

// One side of the normal rectangle on a small screen of `screen` pixels: a window as large as the
// screen or larger fills it; one that starts beyond `farthest` is moved to the edge.
void LimitSpan(std::int32_t& low, std::int32_t& high, std::int32_t screen, std::int32_t farthest)
{
    // With a screen of 640 and a farthest start of 500, a span of 600 to 900 keeps its length of
    // 300 and becomes 0 to 300, while 0 to 1000 becomes 0 to 639.
    const std::int32_t length = high - low;
    if (length >= screen) {
        low = 0;
        high = screen - 1;
    } else if (low > farthest) {
        low = 0;
        high = length;
    }
}

}  // namespace

void EncodePlacement(const tagWINDOWPLACEMENT& record, std::uint8_t (&bytes)[kPlacementSize])
{
    const FieldList fields = FieldsOf(record);
    for (int i = 0; i < 11; ++i)
        PutLittleEndian(bytes + 4 * i, fields.values[i]);
}

void DecodePlacement(const std::uint8_t (&bytes)[kPlacementSize], tagWINDOWPLACEMENT& record)
{
    auto s = [&](int i) { return static_cast<std::int32_t>(GetLittleEndian(bytes + 4 * i)); };
    record.length = GetLittleEndian(bytes);
    record.flags = GetLittleEndian(bytes + 4);
    record.showCmd = GetLittleEndian(bytes + 8);
    record.ptMinPosition = {s(3), s(4)};
    record.ptMaxPosition = {s(5), s(6)};
    record.rcNormalPosition = {s(7), s(8), s(9), s(10)};
}

bool IsMinimizedShowCommand(std::uint32_t showCmd)
{
    return showCmd == SW_SHOWMINIMIZED || showCmd == SW_MINIMIZE || showCmd == SW_SHOWMINNOACTIVE;
}

WWindowPlacement::WWindowPlacement(PlacementWindow* window, const char* keyName)
    : tagWINDOWPLACEMENT{kPlacementSize, 0, SW_SHOWNORMAL, {-1, -1}, {-1, -1}, {0, 0, 0, 0}}, window(window)
{
    SetKeyName(keyName);
    if (!this->keyName)
        return;
    Load();
    if (loaded)
        return;
    // Only a placement taken from the window is limited; a loaded one is kept as stored.
    ReadCurrent();
    LimitToSmallScreen();
}

WWindowPlacement::~WWindowPlacement()
{
    if (!saved)
        Save();
}

void WWindowPlacement::SetKeyName(const char* text)
{
    // Also lets a caller pass back the pointer from KeyName(), which the reset below would leave
    // dangling.
    if (keyName && text && *keyName == text)
        return;
    keyName.reset();
    if (!text)
        return;
    try {
        keyName.emplace(text);
    } catch (const std::bad_alloc&) {
        ReportError("Out of memory!");
    }
}

void WWindowPlacement::ReadCurrent()
{
    if (!window)
        return;
    window->ReadPlacement(*this);
    // Set after the call, so the record carries the right size whatever the window wrote there.
    length = kPlacementSize;
    if (!window->HasParent())
        flags &= ~static_cast<std::uint32_t>(WPF_SETMINPOSITION);
}

void WWindowPlacement::Apply()
{
    if (window)
        window->ApplyPlacement(*this);
}

void WWindowPlacement::Save()
{
    ReadCurrent();
    Write();
}

void WWindowPlacement::Write()
{
    // Set before anything can fail, so the destructor does not try again.
    saved = true;
    if (!keyName)
        return;
    // While `key` lives it is the current key, which is where SetRegBinary() below writes.
    TSettingsKey key(keyName->c_str(), false);
    if (!key)
        return;
    std::uint8_t bytes[kPlacementSize];
    EncodePlacement(*this, bytes);
    SetRegBinary(kValueName, bytes, static_cast<int>(kPlacementSize));
}

void WWindowPlacement::Load()
{
    // Needs a key name; the constructor returns before this call when there is none.
    TSettingsKey key(keyName->c_str(), true);
    if (!key)
        return;
    // Only a whole record counts: a shorter or longer value (edited by hand) is taken as none.
    if (GetRegValueSize(kValueName) == kPlacementSize) {
        std::uint8_t bytes[kPlacementSize];
        std::int16_t found = 0;
        GetRegValueBinary(kValueName, bytes, static_cast<int>(kPlacementSize), &found);
        // Still 0 when the value has 44 bytes but is not REG_BINARY.
        if (found) {
            DecodePlacement(bytes, *this);
            length = kPlacementSize;
            loaded = true;
        }
    }
}

void WWindowPlacement::LimitToSmallScreen()
{
    PlacementRect& r = rcNormalPosition;
    LimitSpan(r.left, r.right, 640, 500);
    LimitSpan(r.top, r.bottom, 480, 400);
}
