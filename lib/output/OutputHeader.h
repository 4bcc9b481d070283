#pragma once
// The two lines that head a saved or printed output list: a title naming the search and the
// time, and the options of the run.

#include <cstdint>
#include <string>

// "Sifton - search for "TEXT" (DATE TIME)"; `dateTime` is the time already written as text.
std::string OutputTitle(const char* searchString, const char* dateTime);

// "(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)" from the run's
// option bits (only the lowest byte is looked at).
std::string OptionsLine(std::uint32_t options);
