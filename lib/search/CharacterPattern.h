#pragma once
// Regular expressions matched as UTF-8 characters.
//
// Case folding beyond ASCII for a regular expression matched as UTF-8 characters: the
// library's translate table folds single bytes only, so every letter beyond ASCII in the
// pattern is widened to all its case forms (UnicodeLetters.h) instead: a letter standing alone
// becomes a bracket expression of its forms, a bracket expression gains the forms of the
// letters it lists. The letters inside a range are not widened, only its ends.

#include <string>
#include <string_view>

// `pattern` in the library's default syntax, as UTF-8.
std::string WidenCaseForms(std::string_view pattern);

// Whether matching `pattern` byte by byte could differ from matching it character by character
// in UTF-8 text: a '.' that is not repeated by '*', a negated bracket expression, or one of the
// library's word and white-space operators. (A run ".*" covers the same text either way, and
// an ASCII literal or a bracket list of ASCII characters matches only whole characters.)
bool NeedsCharacterMatching(std::string_view pattern);
