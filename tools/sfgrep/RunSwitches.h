#pragma once
// The switches of how sfgrep runs a search, taken out of the argument list before the others:
// -j N (files searched at once on N threads; default: the processors this process may use) and
// -T SECONDS (how long the regular-expression library may take over one line before that line
// is given up).

#include <vector>

struct RunSwitches {
    int threads = 0;  // 0: not given
    int lineTimeLimit = 10000;  // milliseconds
};

// The processors this process may run on (at least 1).
int UsableProcessors();

// Takes -j and -T with their values out of `arguments`, leaving the others in order. False after
// a message when a value is missing or not a number in range.
bool TakeRunSwitches(std::vector<const char*>& arguments, RunSwitches& switches);
