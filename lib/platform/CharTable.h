#pragma once
// The process-wide character table that stands in for the run-time library's character-type
// locale. ".ACP" selects Windows code page 1252 (its letters and the case mapping of its
// accented letters); "C" selects ASCII only. The engine's case folding never consults the
// host's locale settings.

// Selects the table; returns false (and keeps the current one) for a name it does not know.
bool SetCharLocale(const char* name);

// The name of the table in force: ".ACP" or "C".
const char* CharLocaleName();

namespace chartable {
extern const unsigned char* upperMap;
extern const unsigned char* lowerMap;
extern const unsigned char* upperFlags;
extern const unsigned char* const wordFlags;
}  // namespace chartable

inline unsigned char ToUpperByte(unsigned char c) { return chartable::upperMap[c]; }
inline unsigned char ToLowerByte(unsigned char c) { return chartable::lowerMap[c]; }
inline bool IsUpperByte(unsigned char c) { return chartable::upperFlags[c] != 0; }

// Word characters are the ASCII letters and digits and the underscore, whatever the locale.
inline bool IsWordByte(unsigned char c) { return chartable::wordFlags[c] != 0; }
