#pragma once
// The search text that the Lemmy editor hands over in the temporary file "sf_NUMBER": its first
// line is the search text, anything after the first line feed is option letters.

#include <string>

struct LemmyText {
    std::string searchText;
    std::string optionLetters;
    bool hasOptions = false;  // the file held a line feed
};

// The hand-over file for `number` in the folder for temporary files.
std::string LemmyFilePath(long number);

// Reads and deletes the hand-over file. Only a regular file of this user is taken, and a
// symbolic link is never followed. Returns false after telling the user what went wrong.
bool ReadLemmyFile(long number, LemmyText& out);
