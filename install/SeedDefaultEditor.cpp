/*
 * Makes the stored default editor the built-in one, opening the settings key a second time only
 * when a value has to be written.
 */
#include "InstallChecks.h"

#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"

namespace {

constexpr const char* kSettingsKey = "Sifton";
constexpr const char* kDefaultEditor = "Default Text Editor";
constexpr std::int16_t kBuiltInEditor = 1;

}  // namespace

bool SeedDefaultEditor()
{
    std::int16_t found = 0;
    std::int16_t editor = 0;
    {
        // A program that has never run has no settings to put right.
        TSettingsKey key(kSettingsKey, true);
        if (!key)
            return false;
        editor = GetRegShort(kDefaultEditor, kBuiltInEditor, &found);
    }
    // Only the low byte is compared, so 0x0101 counts as 1; a value not found is written although
    // its default reads as 1.
    if (found && (editor & 0xFF) == kBuiltInEditor)
        return true;
    TSettingsKey key(kSettingsKey, false);
    if (!key)
        return false;
    SetRegShort(kDefaultEditor, kBuiltInEditor);
    return true;
}
