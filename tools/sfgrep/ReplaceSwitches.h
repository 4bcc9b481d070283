#pragma once
// The switches of sfgrep's replacement runs, taken out of the argument list before the search
// switches are parsed: -R TEXT (replace by TEXT), -N ("\n" in TEXT is a line break), -G ("\1" to
// "\9" and "\&" in TEXT stand for parts of each match), -B (keep backups), -K (commit: delete the
// backups under the start paths), -U (undo: put them back).

#include <string>
#include <vector>

struct ReplaceSwitches {
    bool replace = false;
    std::string replacement;
    bool newlines = false;
    bool groups = false;
    bool keepBackups = false;
    bool commit = false;
    bool undo = false;
};

// Takes the replacement switches out of `arguments` (without the program's name), leaving the
// others in order. False after a message when -R lacks its text or the switches conflict.
bool TakeReplaceSwitches(std::vector<const char*>& arguments, ReplaceSwitches& switches);
