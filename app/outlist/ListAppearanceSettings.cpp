// Reading and writing the output list's font and colours in the settings key "OutListDetails".

#include <QFontInfo>

#include <cmath>
#include <string>

#include "common/ErrorReport.h"
#include "outlist/ListAppearance.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"

namespace {

constexpr int kNameLimit = 260;
constexpr std::int16_t kDefaultCharset = 1;
enum : std::int16_t { kDefaultPitch = 0, kVariablePitch = 1, kFixedPitch = 2 };

struct StoredColour {
    const char* name;
    std::uint32_t TListAppearance::*member;
};

// In the order they are written.
constexpr StoredColour kColours[] = {
    {"BackGrndColour", &TListAppearance::backgroundColour},
    {"NormTextColour", &TListAppearance::normTextColour},
    {"SearchExprColour", &TListAppearance::searchExprColour},
    {"ReplTextColour", &TListAppearance::replTextColour},
    {"LocationLineColour", &TListAppearance::locationLineColour},
    {"ErrorLineColour", &TListAppearance::errorLineColour},
};

// Changes only what the key holds: the name, sizes and pitch stay as passed in when their value is
// absent, while bold and italic fall back to off.
void LoadFont(QFont& font)
{
    std::int16_t found = 0;
    char name[kNameLimit + 1] = "";
    GetRegValueText("Name", name, sizeof name, "", &found);
    if (found && name[0])
        font.setFamily(QString::fromUtf8(name));
    // A stored height may have either sign and its magnitude is taken as pixels, so -16 and 16
    // both give 16 pixels.
    std::int32_t height = GetRegLong("Height", FontHeightValue(font), &found);
    if (found && height != 0)
        font.setPixelSize(height < 0 ? -height : height);
    // Read after the height because setPointSize replaces a pixel size: when both values are
    // stored, as SaveFont leaves them, the point size wins.
    std::int32_t size = GetRegLong("Size", QFontInfo(font).pointSize(), &found);
    if (found && size > 0)
        font.setPointSize(size);
    // The character set is kept for the stored layout only: the font engine picks the script
    // of every character by itself.
    GetRegShort("Charset", kDefaultCharset);
    std::int16_t pitch = GetRegShort("Pitch", kDefaultPitch, &found);
    if (found && pitch != kDefaultPitch)
        font.setFixedPitch(pitch == kFixedPitch);
    font.setBold(GetRegLong("Bold", 0) != 0);
    font.setItalic(GetRegLong("Italic", 0) != 0);
    font.setUnderline(false);
    font.setStrikeOut(false);
}

void SaveFont(const QFont& font)
{
    const QFontInfo info(font);
    SetRegString("Name", font.family().toUtf8().constData());
    SetRegLong("Height", FontHeightValue(font));
    SetRegLong("Size", font.pointSize() > 0 ? font.pointSize() : info.pointSize());
    SetRegShort("Charset", kDefaultCharset);
    // Stored as -1 for true; LoadFont takes any value other than 0 as true.
    SetRegLong("Bold", font.bold() ? -1 : 0);
    SetRegLong("Italic", font.italic() ? -1 : 0);
    SetRegShort("Pitch", info.fixedPitch() ? kFixedPitch : kVariablePitch);
}

}  // namespace

// Gives the pixel size as a negative number, -16 for a 16 pixel font. A font set in points has a
// pixelSize() of -1, so the size is then taken from the resolved font.
int FontHeightValue(const QFont& font)
{
    return -(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
}

// Rounds up by adding one less than the divisor. A height of -16 gives (192 + 9) / 10 = 20 in
// normal weight and (208 + 9) / 10 = 21 in bold; a positive 20 gives (2100 + 99) / 100 = 21
// whatever the weight.
int ItemHeightFromFont(int height, bool bold)
{
    // In whole numbers, so that rounding up does not depend on floating point.
    if (height >= 0)
        return int((long(height) * 105 + 99) / 100);
    return int((-long(height) * (bold ? 13 : 12) + 9) / 10);
}

void LoadListAppearance(TListAppearance& appearance)
{
    // Without the key every value keeps its default.
    TSettingsKey key(kListAppearanceKey, true);
    if (!key)
        return;
    LoadFont(appearance.font);
    for (const StoredColour& colour : kColours) {
        // The current value is the fallback, so a colour missing from the key keeps its default.
        // The casts carry all 32 bits through the signed helpers.
        auto fallback = static_cast<std::int32_t>(appearance.*colour.member);
        appearance.*colour.member = static_cast<std::uint32_t>(GetRegLong(colour.name, fallback));
    }
}

// The current appearance takes the changes even if the key cannot be opened, so they hold for this
// session though nothing is stored. Colours that did not change are not written.
void SaveListAppearance(TListAppearance& current, const TListAppearance& changed, bool fontChanged)
{
    TSettingsKey key(kListAppearanceKey, false);
    const bool open = key.IsOpen();
    if (fontChanged) {
        if (open)
            SaveFont(changed.font);
        current.font = changed.font;
    }
    for (const StoredColour& colour : kColours) {
        if (current.*colour.member == changed.*colour.member)
            continue;
        current.*colour.member = changed.*colour.member;
        if (open)
            SetRegLong(colour.name, static_cast<std::int32_t>(changed.*colour.member));
    }
}

bool DeleteListAppearance()
{
    std::string path = std::string(RegistryRoot()) + kListAppearanceKey;
    long code = RegDeleteKey(HKEY_CURRENT_USER, path.c_str());
    // A key that does not exist counts as deleted, so a reset succeeds when nothing was ever
    // saved.
    if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND)
        return true;
    ReportSysErrorCode(static_cast<unsigned>(code),
                       "Need to delete the %s Registry entry \"%s\". Could not do so. Please delete it manually with "
                       "RegEdit",
                       "Sifton", ("HKEY_CURRENT_USER\\" + path).c_str());
    return false;
}
