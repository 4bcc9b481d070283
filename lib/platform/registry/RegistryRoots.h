#pragma once
// The predefined root keys. A root's number is the low part of its handle, as Windows numbers
// the handles (HKEY_CLASSES_ROOT is 0x80000000), and indexes the roots of a registry file.

#include <cstdint>
#include <string_view>

typedef struct RegistryKeyHandle* HKEY;

enum RegRoot : int { kClassesRoot = 0, kCurrentUser = 1, kLocalMachine = 2, kUsers = 3, kRootCount = 4 };

inline constexpr std::uintptr_t kRootKeyBase = 0x80000000;

inline HKEY RootKey(int root) { return reinterpret_cast<HKEY>(kRootKeyBase + static_cast<std::uintptr_t>(root)); }

// The root a handle stands for, or -1 for a handle that is no root key.
inline int RootOf(HKEY key)
{
    auto value = reinterpret_cast<std::uintptr_t>(key);
    return value >= kRootKeyBase && value < kRootKeyBase + kRootCount ? static_cast<int>(value - kRootKeyBase) : -1;
}

inline const HKEY HKEY_CLASSES_ROOT = RootKey(kClassesRoot);
inline const HKEY HKEY_CURRENT_USER = RootKey(kCurrentUser);
inline const HKEY HKEY_LOCAL_MACHINE = RootKey(kLocalMachine);
inline const HKEY HKEY_USERS = RootKey(kUsers);

// "HKEY_CURRENT_USER" and so on; empty for a number that is no root.
const char* RegRootName(int root);
// The root of that name (as written in an export or typed by a user, in any case), or -1.
int RegRootByName(std::string_view name);
