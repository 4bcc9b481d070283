#pragma once
// Entries of the output list: a text whose first byte is its kind, and, for entries that stand
// for a line of a file, the line's number, file and format.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/TextFormat.h"

enum EntryKind : char {
    ekPrefixed = 1,     // (argument only) the text already begins with its kind byte
    ekMatch = 2,        // a matching line, matches between the bytes 3 and 4
    ekReplacement = 3,  // the rewritten line of a replacement run
    ekNotice = 4,       // the summary, the abort line, or a blank separator
    ekError = 5,        // an error or notification
    ekLocation = 6,     // the file's path and, unless plain ascii, its format
};

// A plain value: the list keeps these in an array beside the entries' texts.
struct TSFListData {
    std::int32_t lineNo = 0;     // 1-based line number in the file
    std::int32_t fileIndex = 0;  // index of the file's name in fileList of the run's text seek
    TextFormat format = 0;       // the file's format at the time of the run
};

inline bool IsLineEntry(char kind)
{
    return kind == ekMatch || kind == ekReplacement;
}

// The entry as the plain-text output writes it: for match and replacement entries the line
// number and a tab first (when line numbers are shown), then the text without its kind byte,
// its markers and any byte 1 to 4.
void PlainEntryText(std::string_view entry, const TSFListData* data, bool showLineNos, std::string& out);
