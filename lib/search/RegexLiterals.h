#pragma once
// The fixed strings that every match of a regular expression (the library's default syntax)
// must contain: one per alternative at the top level. A line without any of them holds no
// match, so a bulk scan can pass over it, whatever else the pattern holds (back-references
// and anchors included). Groups are not looked into; an empty result means no such strings
// could be named (an alternative without a fixed character outside its groups).

#include <string>
#include <vector>

std::vector<std::string> RequiredLiterals(const char* pattern);

// Whether the pattern may refer back to a group (\1 to \9). Any backslash followed by such a
// digit counts, also one that an escaped backslash makes literal.
bool HoldsBackReference(const char* pattern);

// The strings of a pattern that is nothing but fixed strings joined by "\\|": ASCII, each
// character standing for itself (no '\\' but those of the bars, no '[', '.', '*', '+', '?', '^'
// or '$'). Its matches are those of the strings: the leftmost, and there the longest. Empty
// for any other pattern.
std::vector<std::string> PlainAlternatives(const char* pattern);

// The number of groups ("\\(") the pattern opens, as the library counts them when it compiles a
// pattern that it accepts; found without compiling.
int GroupCount(const char* pattern);

// The end of the bracket expression that opens at `open` (its closing ']'), or null when it
// does not close.
const char* BracketEnd(const char* open);
