// The editor window's settings: font, word wrap and recent files under the settings key.
#include <QFile>
#include <QFontInfo>
#include <QPlainTextEdit>

#include <optional>
#include <string>

#include "EditorForm.h"
#include "FindRepl.h"
#include "text/LineIO.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"

namespace {

// Colours keep the layout of the settings: red in the low byte; a set top bit names a
// system colour by index (8: the text of windows).
constexpr std::uint32_t kSystemColour = 0x80000000u;
constexpr std::uint32_t kWindowTextColour = kSystemColour | 8;

// Packs the colour as 0x00BBGGRR: red 255, green 128, blue 0 gives 0x000080FF. A colour equal to
// `systemText` is stored as 0x80000008 instead; LoadSettings knows it by the top bit and leaves
// the palette's text colour alone.
std::int32_t ColourValue(const QColor& colour, const QColor& systemText)
{
    if (colour == systemText)
        return static_cast<std::int32_t>(kWindowTextColour);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(colour.red()) |
                                     (static_cast<std::uint32_t>(colour.green()) << 8) |
                                     (static_cast<std::uint32_t>(colour.blue()) << 16));
}

}  // namespace

// Reads the Font subkey first, then the settings key itself. Without a Font subkey the editor
// keeps its font; if the settings key does not open, word wrap and the file list stay untouched
// and SettingsLoaded is not set.
void TfrmEdit::LoadSettings()
{
    const QFont formFont = font();
    const QFontInfo formInfo(formFont);
    if (TSettingsKey key((settingsKey + "\\Font").c_str(), true); key) {
        QFont edit = RichEdit->font();
        if (std::uint16_t size = GetRegValueSize("Name")) {
            std::string name(size + 1u, '\0');
            std::int16_t found = 0;
            GetRegValueText("Name", name.data(), size + 1, "", &found);
            if (found)
                edit.setFamily(QString::fromLocal8Bit(name.c_str()));
        }
        const std::int32_t height = GetRegLong("Height", -formInfo.pixelSize());
        if (height != 0)
            edit.setPixelSize(height < 0 ? -height : height);
        // Applied after Height, so a positive size in points replaces the pixel size: QFont holds
        // only one of the two. A missing value falls back to the form's point size, so Height
        // decides only when this comes out as 0 or less.
        const std::int32_t points = GetRegLong("Size", formInfo.pointSize());
        if (points > 0)
            edit.setPointSize(points);
        std::int16_t foundColour = 0;
        // `foundColour` tells a stored black, which is 0, from a missing value.
        const std::uint32_t colour = static_cast<std::uint32_t>(GetRegLong("Color", 0, &foundColour));
        QPalette palette = RichEdit->palette();
        if (foundColour && !(colour & kSystemColour))
            palette.setColor(QPalette::Text, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
        RichEdit->setPalette(palette);
        GetRegShort("Charset", 1);
        if (GetRegShort("Pitch", 0) == 2)
            edit.setStyleHint(QFont::Monospace);
        edit.setBold(GetRegShort("Bold", 0) == -1);
        edit.setItalic(GetRegShort("Italic", 0) == -1);
        RichEdit->setFont(edit);
    }
    TSettingsKey key(settingsKey.c_str(), true);
    if (!key)
        return;
    StoredWordWrap = GetRegShort("WordWrap", 0) != 0;
    ApplyWordWrap(StoredWordWrap);
    RichEdit->document()->setModified(false);
    if (std::uint16_t size = GetRegValueSize("MRU")) {
        // The spare zeros make the list end in an empty entry, where the loop below stops:
        // "a\0b\0\0" yields a and b.
        std::string list(size + 2u, '\0');
        GetRegValueText("MRU", list.data(), size + 1, "", nullptr, REG_MULTI_SZ);
        for (const char* entry = list.c_str(); *entry && MruList.size() < MruCapacity; entry += strlen(entry) + 1)
            MruList.append(QFile::decodeName(entry));
    }
    SettingsLoaded = true;
}

void TfrmEdit::SaveSettings()
{
    // The dialog's destructor writes its options, position and histories; deleting a null pointer
    // does nothing.
    delete frmFindReplace;
    // The optional lets && skip opening the key when the font did not change.
    if (std::optional<TSettingsKey> key; FontChanged && key.emplace((settingsKey + "\\Font").c_str(), false)) {
        const QFont edit = RichEdit->font();
        // QFont reports -1 for the size unit it was not set in; QFontInfo gives both, resolved.
        const QFontInfo info(edit);
        SetRegString("Name", edit.family().toLocal8Bit().constData());
        SetRegLong("Height", -info.pixelSize());
        SetRegLong("Size", info.pointSize());
        SetRegShort("Charset", 1);
        SetRegShort("Bold", edit.bold() ? -1 : 0);
        SetRegShort("Italic", edit.italic() ? -1 : 0);
        SetRegShort("Pitch", info.fixedPitch() ? 2 : 0);
        SetRegLong("Color", ColourValue(RichEdit->palette().color(QPalette::Text), palette().color(QPalette::Text)));
    }
    if (TSettingsKey key(settingsKey.c_str(), false); key) {
        const bool wrap = RichEdit->lineWrapMode() != QPlainTextEdit::NoWrap;
        if (wrap != StoredWordWrap)
            SetRegShort("WordWrap", wrap ? -1 : 0);
        // A window that was never shown has not read the list: it leaves the stored one alone.
        if (everShown) {
            std::string list;
            for (const QString& path : MruList) {
                list += QFile::encodeName(path).toStdString();
                list.push_back('\0');
            }
            // Each path brought its own zero and this one ends the list; an empty list gets a
            // second, as no path supplied one.
            list.push_back('\0');
            if (MruList.isEmpty())
                list.push_back('\0');
            SetRegMultiString("MRU", list.c_str());
        }
        FreeLineBuffers();
    }
}
