#pragma once
// The settings of one test: XDG_CONFIG_HOME points at a fresh temporary folder, so that the real
// registry file user.reg is written there, and the registry and its access layer start afresh.
// The records of replacement runs go to a fresh state folder too (TempStateHome).
// A system hive can be given as text; without one the registry finds its usual system.reg.
// Everything is put back when the object goes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "TempDir.h"
#include "TempStateHome.h"

class TempSettings {
public:
    explicit TempSettings(const std::string& systemHive = {});
    ~TempSettings();
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;

    const TempDir& Dir() const { return dir; }
    // $XDG_CONFIG_HOME/Marrowby/user.reg
    std::string UserFile() const;

    // Writes a value below the access layer into HKEY_CURRENT_USER, `key` relative to
    // "Software\Marrowby\".
    void Store(const char* key, const char* name, std::uint32_t type, const std::string& data) const;
    // The type and bytes of a value read below the access layer; nullopt when there is none.
    std::optional<std::pair<std::uint32_t, std::string>> Stored(const char* key, const char* name) const;

private:
    TempDir dir;
    TempStateHome state;
    std::optional<std::string> savedConfigHome;
};
