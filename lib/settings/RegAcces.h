#pragma once
// The settings layer over the registry. It keeps one current root key and at most one open
// sub-key at a time (per thread, or per TSettingsKey, see SettingsKey.h); values are read and
// written in the open sub-key by name, with a field type that decides how a value is stored. Every failure is told to the user at once in a box
// captioned "Function <name>()" that names the operation, and the operations return Windows
// error codes, so that a caller can simply go on with its defaults. A value that does not
// exist is never reported.
//
// Typical use: TSettingsKey key("Sifton", readOnly); if (key) reads or writes; the key closes
// when `key` goes out of scope.

#include <cstdint>
#include <string>

#include "platform/registry/Registry.h"

enum eFieldTypes {
    ftShort = 0,        // REG_DWORD, a 16-bit signed number sign-extended
    ftLong = 1,         // REG_DWORD, a 32-bit number
    ftString = 2,       // REG_SZ, stored with its terminator
    ftVBSingle = 3,     // REG_BINARY, 4 bytes as they are
    ftVBDouble = 4,     // REG_BINARY, an 8-byte real as it is in memory
    ftBinary = 5,       // REG_BINARY, the given size
    ftMultiString = 6,  // REG_MULTI_SZ, up to and including the 0 byte that ends the list
};

// The layer's current key and what it knows of it.
struct RegAccesState {
    HKEY root = nullptr;         // current root key, or null
    HKEY subKey = nullptr;       // the open sub-key, or null
    std::string path;            // full path of the current sub-key below the root
    std::size_t relative = 0;    // where the caller's part of `path` begins
    bool noSuchKey = false;      // the last read-only open found no key: reads answer "not found"

    const char* RelativePath() const { return path.c_str() + relative; }
};
// The state the functions below work on: the innermost live TSettingsKey's of this thread, or
// else the thread's own.
RegAccesState& CurrentRegState();
// Makes `state` (null: the thread's own) the current state of this thread; returns the one it
// replaces (null for the thread's own). For TSettingsKey.
RegAccesState* SwapCurrentRegState(RegAccesState* state);

// "Software\Marrowby\": the settings root that relative key names are put below.
const char* RegistryRoot();

// 0 HKEY_CURRENT_USER, 1 HKEY_LOCAL_MACHINE, 2 HKEY_USERS, 3 HKEY_CLASSES_ROOT; any other
// index is reported and leaves no root selected.
void SetCurrentHKEY(int index);
// The index SetCurrentHKEY takes for a root key, or -1 for any other handle.
int RootKeyIndex(HKEY root);

// Opens `subKey` below the current root: read-only for an existing key, else opened or
// created with `access`. `fullPath` takes `subKey` as the whole path, otherwise RegistryRoot()
// is put in front. `closeFirst` quietly closes a key still open. Returns a code (2 when a
// read-only open found no key: no message, and the reads that follow answer "not found").
long SetCurrentSubKey(const char* subKey, bool readOnly, bool fullPath, bool closeFirst,
                      std::uint32_t access = KEY_ALL_ACCESS);
long CloseCurrentKey(bool quiet);
// -1 when no sub-key is open; else reports the forgotten key, closes it and returns 0.
int CheckAllRegKeysClosed();

// The new path is `first` followed by `second` (if any); false when there was no memory.
bool CreateNewKeyPath(const char* first, const char* second);

// Writes a value into the current sub-key; `size` counts only for ftBinary.
long SetReg(const char* valueName, const void* data, eFieldTypes fieldType, int size = 0);
long SetRegShort(const char* valueName, std::int16_t value);
long SetRegLong(const char* valueName, std::int32_t value);
long SetRegString(const char* valueName, const char* text);
long SetRegMultiString(const char* valueName, const char* list);
long SetRegVBDouble(const char* valueName, double value);
long SetRegBinary(const char* valueName, const void* data, int size);
// Writes `size` bytes of any registry type, reporting a failure as SetReg does.
long SetRegTyped(const char* valueName, std::uint32_t type, const void* data, std::uint32_t size);

// Found flags are -1 for found and 0 for not found; a null flag is not set.
long GetBinaryReg(const char* valueName, void* out, eFieldTypes fieldType, std::int16_t* found);
std::int16_t GetRegShort(const char* valueName, std::int16_t fallback, std::int16_t* found = nullptr);
std::int32_t GetRegLong(const char* valueName, std::int32_t fallback, std::int16_t* found = nullptr);
// Reads a string value (of `expectedType`, or REG_EXPAND_SZ as it is) into `buffer` of `size`
// bytes, falling back to `fallback` (cut to fit) when it cannot.
void GetRegValueText(const char* valueName, char* buffer, int size, const char* fallback, std::int16_t* found,
                     std::uint32_t expectedType = REG_SZ);
double GetRegValueVBDouble(const char* valueName, double fallback, std::int16_t* found = nullptr);
void* GetRegValueBinary(const char* valueName, void* buffer, int size, std::int16_t* found = nullptr);
// The size of the value's data in bytes (16 bits), or 0 when it cannot be read.
std::uint16_t GetRegValueSize(const char* valueName);
