#pragma once
// The text form of a registry file, as a registry export writes it:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Marrowby\Sifton]
//   "Name"="text"            (backslash and double quote escaped with a backslash)
//   @="default value"
//   "Number"=dword:0000002a
//   "Bytes"=hex:01,ff,7a     (REG_BINARY; hex(7): REG_MULTI_SZ, hex(2): REG_EXPAND_SZ,
//                             hex(N): any other type number N, written in hex)
//
// Long hex lines are wrapped with a trailing backslash. Reading also takes comments (';'),
// blank lines, CR LF line ends, "[-Key]" and "Name"=- deletions. A value that the plain forms
// cannot carry byte for byte (a string with a line break, no terminator or an inner zero, a
// dword of another size than 4) is written in the hex form of its type.

#include <string>
#include <string_view>

#include "platform/registry/RegistryTree.h"

struct RegTextError {
    int line = 0;          // 1-based line where the text stops making sense
    std::string what;      // what is wrong there, in words
};

// Adds what `text` holds to `hive`. False for a damaged text (nothing of it is to be trusted).
bool ParseRegistryText(std::string_view text, RegHive& hive, RegTextError& error);

// The whole file: the REGEDIT4 line, then every key of every root with its values.
std::string FormatRegistryText(const RegHive& hive);

// Appends the bytes of a list such as "01,ff,7a" (one or two hex digits each, blanks around
// them allowed; an empty list holds no byte) to `bytes`.
enum class HexBytesError { None, NotHex, TrailingComma };
HexBytesError ParseHexBytes(std::string_view text, std::string& bytes);

// "[HKEY_CURRENT_USER\Software\Marrowby]" and a line end.
std::string FormatSectionLine(int root, const RegPath& path);
// One value, with its line end (several lines when a hex form is wrapped).
std::string FormatValueLines(const RegValue& value);
