/*
 * Folds option letters into the caller's bit mask from left to right; bits that no letter names
 * keep their value.
 */
#include "run/SearchOptions.h"

#include <cctype>

#include "common/ErrorReport.h"

void ApplyOptionLetters(const char* text, std::uint32_t& options)
{
    // A null text changes nothing.
    for (const char* p = text; p && *p; ++p) {
        std::uint32_t bit = 0;
        // Without the cast, a negative char could be undefined behaviour in toupper.
        switch (std::toupper(static_cast<unsigned char>(*p))) {
        case 'I': bit = IgnoreCase; break;
        case 'R': bit = WholeWord; break;
        case 'W': bit = RegExpr; break;
        case 'U': bit = SuppressLineNos; break;
        case 'M': bit = FilenameOnly; break;
        case 'C': bit = SubDirs; break;
        case 'O': bit = AsciiOnly; break;
        default:
            ReportError("Invalid command line option ('%c') specified with the -o option. The allowed letters are: %s",
                        *p, kOptionLetters);
            continue;
        }
        // The last letter for an option wins: "Ii" sets IgnoreCase, then clears it.
        if (std::isupper(static_cast<unsigned char>(*p)))
            options |= bit;
        else
            options &= ~bit;
    }
}
