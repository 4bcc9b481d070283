/*
 * Composes the title and options lines of an output list as plain strings, without line ends.
 */
#include "output/OutputHeader.h"

#include <cstdio>

#include "search/GrepTextSeek.h"

std::string OutputTitle(const char* searchString, const char* dateTime)
{
    std::string title = "Sifton";
    title += " - search for \"";
    // A null text counts as empty; appending a null pointer to a string is undefined.
    title += searchString ? searchString : "";
    title += "\" (";
    title += dateTime ? dateTime : "";
    title += ')';
    return title;
}

std::string OptionsLine(std::uint32_t options)
{
    const std::uint32_t bits = options & 0xFF;
    auto yes = [bits](std::uint32_t bit) { return (bits & bit) ? 'Y' : 'N'; };
    char line[128];
    // The first letter is reversed: the option bit means ignoring case, so a set bit shows
    // CaseSensitive N.
    std::snprintf(line, sizeof line, "(Options: %s %c, %s %c, %s %c, %s %c)", "CaseSensitive",
                  (bits & IgnoreCase) ? 'N' : 'Y', "WholeWord", yes(WholeWord), "FilenameOnly", yes(FilenameOnly),
                  "Wildcards", yes(RegExpr));
    return line;
}
