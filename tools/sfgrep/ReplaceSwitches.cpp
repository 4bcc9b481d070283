/*
 * Splits the argument list in one pass: replacement switches are recorded in the ReplaceSwitches,
 * and what is left goes to a new list. That list replaces the caller's only at the end, so a
 * refusal leaves the arguments as they were, though some switches may already be set. Only
 * pointers are moved, so the caller must keep the strings alive.
 */
#include "ReplaceSwitches.h"

#include <cctype>
#include <cstring>

#include "common/ErrorReport.h"

bool TakeReplaceSwitches(std::vector<const char*>& arguments, ReplaceSwitches& switches)
{
    std::vector<const char*> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const char* argument = arguments[i];
        bool isSwitch = (argument[0] == '-' || argument[0] == '/') && argument[1];
        char letter = isSwitch ? static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1]))) : 0;
        // The switches that change files are taken in capitals only: a small -r is a grep
        // user's "recursive", never "replace by the next argument".
        const bool capital = isSwitch && argument[1] == letter;
        if (letter == 'R' && !capital) {
            ReportError("%s is not a switch of sfgrep: -O C searches sub-directories, -R TEXT replaces the search text",
                        argument);
            return false;
        }
        if (letter == 'R') {
            const char* value = argument + 2;
            if (!*value) {
                if (i + 1 >= arguments.size()) {
                    ReportError("The switch %s does not have any associated data/text", argument);
                    return false;
                }
                // Taken whatever it looks like: in "-R -N" the replacement is "-N" and newlines
                // stays false.
                value = arguments[++i];
            }
            switches.replace = true;
            switches.replacement = value;
        } else if (capital && std::strchr("NGBKU", letter) && letter && !argument[2]) {
            (letter == 'N'   ? switches.newlines
             : letter == 'G' ? switches.groups
             : letter == 'B' ? switches.keepBackups
             : letter == 'K' ? switches.commit
                             : switches.undo) = true;
        } else {
            // A small -n and joined letters such as -NG land here too and are left to the later
            // parser. Values must be skipped with their switch: in "-P /root" the path would
            // otherwise be refused as a small -r.
            rest.push_back(argument);
            // A search switch's value is the next argument when it is not attached.
            if (letter && std::strchr("SPFOL", letter) && !argument[2] && i + 1 < arguments.size())
                rest.push_back(arguments[++i]);
        }
    }
    // Tested after the loop, so the order of the switches does not matter. -N, -G and -B beside -K
    // or -U pass.
    if ((switches.commit && switches.undo) || ((switches.commit || switches.undo) && switches.replace)) {
        ReportError("-K, -U and -R cannot be used together");
        return false;
    }
    arguments = std::move(rest);
    return true;
}
