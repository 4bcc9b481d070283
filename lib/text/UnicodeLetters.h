#pragma once
// Letters beyond ASCII: Unicode simple case folding and the characters that make up words,
// from the character data of the C.UTF-8 locale, consulted through a locale object of its own
// (the process's and the thread's locale settings are never changed or consulted).

#include <string>

// The simple case folding of `c`: the one character that every case form of it folds to
// (A and a to a, Σ, σ and ς to σ, K and the Kelvin sign to k). One-to-many foldings are not
// made: ß stays ß, and "ss" does not match it. Characters without case stay themselves.
char32_t FoldCase(char32_t c);

// Every character beyond ASCII that folds as `c` does, `c` included (for é: é and É; for σ:
// Σ, σ and ς). ASCII letters are left out: they match only ASCII letters.
std::u32string CaseForms(char32_t c);

// Whether `c` belongs to a word: a letter or digit of any script, or the underscore.
bool IsWordCharacter(char32_t c);

// Whether the character data is there; without it only ASCII letters fold and make words.
bool UnicodeLettersAvailable();
