/*
 * Turns the argument list into calls on the target in one pass from left to right. Values reach
 * the target as soon as they are read, so an error further on returns false without undoing them.
 * Only the start of the search is held back until the whole list has been accepted.
 */
#include "run/CommandLine.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/ErrorReport.h"

bool ParseCommandLine(int argc, const char* const* argv, TCommandLineTarget& target, const char* programName,
                      const char* allowedSwitches)
{
    bool searchAtOnce = false;
    char lastSwitch = 0;
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '/' && argument[0] != '-') {
            // Other stray words are skipped. After -X one is an error until another switch
            // replaces lastSwitch.
            if (lastSwitch == 'X') {
                ReportError("The -X option must be followed by another option, not by the argument string \"%s\"",
                            argument);
                return false;
            }
            continue;
        }
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
        // strchr also finds the terminating 0, so a letter of 0 is ruled out first.
        if (letter == 0 || !std::strchr(allowedSwitches, letter)) {
            // A lone '-' names no switch: show a blank rather than end the message at a 0 byte.
            ReportError("Invalid switch (%c) passed as a command line argument to %s", letter ? letter : ' ',
                        programName);
            return false;
        }
        lastSwitch = letter;
        if (letter == 'X') {
            if (argument[2] != 0) {
                ReportError("Invalid argument to the -X command line option. This must not be followed by other characters");
                return false;
            }
            searchAtOnce = true;
            continue;
        }
        const char* value = argument + 2;
        if (*value == 0) {
            if (i + 1 >= argc) {
                ReportError("The command line arguments to %s are invalid. The switch %s does not have any associated data/text",
                            programName, argument);
                return false;
            }
            // Taken whatever it begins with: in "-P /home" the path is not read as a switch, and
            // "-S -X" sets the search text "-X".
            value = argv[++i];
        }
        switch (letter) {
        case 'S': target.SetSearchText(value); break;
        case 'P': target.SetStartDirs(value); break;
        case 'F': target.SetFileSpecs(value); break;
        case 'O': target.ApplyOptions(value); break;
        // Text that does not begin with a number arrives as 0.
        case 'L': target.ReadHandedOverSearchText(std::strtol(value, nullptr, 10)); break;
        default: break;
        }
    }
    // With "-X -Sfoo" the search text is thus set before the search starts.
    if (searchAtOnce)
        target.StartSearch();
    return true;
}
