#pragma once
// The registry's keys and values in memory. Names compare without regard to case (ASCII and
// the accented letters of code page 1252, whatever character table is in force) and keep the
// case they were created with.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryRoots.h"

// Orders names as the registry does: without regard to case.
struct RegNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
bool SameRegName(std::string_view a, std::string_view b);

struct RegValue {
    std::string name;  // empty for the key's default value
    std::uint32_t type = 0;
    std::string data;  // the bytes as stored
};

class RegKey {
public:
    explicit RegKey(std::string keyName = {}) : name(std::move(keyName)) {}

    RegKey* Find(std::string_view child) const;
    // The child of that name, created when missing.
    RegKey& Child(std::string_view child);
    bool Remove(std::string_view child);

    const RegValue* FindValue(std::string_view valueName) const;
    void SetValue(std::string_view valueName, std::uint32_t type, std::string data);
    bool RemoveValue(std::string_view valueName);

    std::string name;
    std::vector<RegValue> values;  // in the order they were first set
    std::map<std::string, std::unique_ptr<RegKey>, RegNameLess> children;
};

// Key names from a root down, e.g. {"Software", "Marrowby", "Sifton"}.
using RegPath = std::vector<std::string>;

// Splits "A\B\C" (a trailing backslash allowed, '/' is part of a name as in Windows).
// False for a path with an empty name in it (a leading or double backslash).
bool SplitRegPath(std::string_view text, RegPath& path);
std::string JoinRegPath(const RegPath& path);

// Everything one registry file holds.
struct RegHive {
    std::array<RegKey, kRootCount> roots;

    RegKey* Find(int root, const RegPath& path);
    RegKey& Create(int root, const RegPath& path);
    // Removes the key at `path` (not a root itself); false when it does not exist.
    bool Remove(int root, const RegPath& path);
    void Clear();
};
