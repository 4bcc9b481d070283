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
    // A program that has never run has no settings to put right.
    if (!OpenSettingsKey(kSettingsKey, true))
        return false;
    std::int16_t found = 0;
    const std::int16_t editor = GetRegShort(kDefaultEditor, kBuiltInEditor, &found);
    CloseCurrentKey(false);
    if (found && (editor & 0xFF) == kBuiltInEditor)
        return true;
    if (!OpenSettingsKey(kSettingsKey, false))
        return false;
    SetRegShort(kDefaultEditor, kBuiltInEditor);
    CloseCurrentKey(false);
    return true;
}
