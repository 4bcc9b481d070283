/*
 * Holds the help text and looks up the version for the program's answers about itself. The text
 * goes to standard output for --help, and to standard error when the program is started without
 * arguments.
 */
#include "Usage.h"

#include "VersionString.h"

// The pieces are joined into one string, so each line needs its own line feed. main prints it with
// fputs, so a percent sign would need no doubling, but a backslash is written twice to show once.
// The extern declaration in Usage.h gives this const array external linkage; without it the name
// would be local to this source. The defaults and exit statuses named here repeat what main does
// and have to change with it.
const char kSfgrepUsage[] =
    "usage: sfgrep -S TEXT [-P PATHS] [-F SPECS] [-O LETTERS]\n"
    "       sfgrep --help | -? | --version\n"
    "\n"
    "Searches files for TEXT and lists every line that holds it: for each file with a match a\n"
    "line with its name (and its text format, unless that is 8-bit text with DOS line ends),\n"
    "then its matching lines with their numbers; a summary line closes the list. Files that\n"
    "are not text, and files and folders that cannot be read, get a line that says so. The\n"
    "list goes to standard output, messages go to standard error. On a terminal the matches\n"
    "are coloured, unless the environment variable NO_COLOR is set.\n"
    "\n"
    "Switches (after '-' or '/'; a value follows its letter or comes next):\n"
    "  -S TEXT     the search text: plain text, or a regular expression with the option W\n"
    "  -P PATHS    start folders, files or wildcard paths, separated by ';' (default: the\n"
    "              current folder)\n"
    "  -F SPECS    file specs such as \"*.txt;*.log\", separated by ';' (default: *)\n"
    "  -O LETTERS  option letters: a capital letter sets the option, a small one clears it\n"
    "  --help, -?  show this text\n"
    "  --version   show the program's version\n"
    "\n"
    "Option letters:\n"
    "  I  ignore case: the letters A-Z and a-z match either case\n"
    "  R  whole word only: no letter, digit or '_' just before or after a match\n"
    "  W  wildcard search with regular expressions (GNU regex, Emacs syntax: \\| \\( \\) are\n"
    "     alternation and groups)\n"
    "  U  suppress line numbers\n"
    "  M  file names only: list each file with a match, without its lines\n"
    "  C  search sub-directories (folders whose name begins with '.' are left out)\n"
    "  O  ascii files only: take every file as 8-bit text without examining its format\n"
    "\n"
    "Exit status:\n"
    "  0  something was found\n"
    "  1  nothing was found\n"
    "  2  a file or folder could not be read or searched, or the command line, the search\n"
    "     text, the file specs or the regular expression was not accepted\n"
    "\n"
    "Examples:\n"
    "  sfgrep -S needle -P \"src;include\" -F \"*.cpp;*.h\" -O IC\n"
    "  sfgrep -S \"open\\|close\" -O WC -F \"*.c\"\n"
    "  sfgrep -S TODO -O MC\n";

std::string SfgrepFileVersion()
{
    char version[260];
    // The buffer is read only when the lookup succeeds, since it starts out uninitialised. Its
    // characters are copied into the returned string before the local array goes away.
    return GetVersionString("FileVersion", version, sizeof version - 1, nullptr, ProgramModule()) ? version : "";
}
