#pragma once
// Command-line arguments come in the encoding of the user's locale; the search and replacement
// texts are UTF-8 inside the program.

#include <string>
#include <vector>

// Returns the arguments converted from the encoding of the user's locale into UTF-8; for that
// it takes the user's locale for character types (at start-up, when an argument is not ASCII).
// Arguments of a UTF-8 or ASCII locale, and any that cannot be converted, stay as they are.
std::vector<std::string> ArgumentsAsUtf8(int argc, char** argv);
