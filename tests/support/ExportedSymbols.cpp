/*
 * Runs nm in a shell and collects one name per output line, so duplicates merge.
 */
#include "ExportedSymbols.h"

#include <algorithm>
#include <cstdio>

std::set<std::string> ExportedSymbols(const std::string& file)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only --format=just-symbols '" + file + "' 2>/dev/null";
    std::FILE* output = popen(command.c_str(), "r");
    if (!output)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, output)) {
        std::string name(line);
        name.erase(name.find_last_not_of("\r\n") + 1);
        // Without '@', find gives npos, where erase would throw; min makes that a no-op, while
        // "f@@V1" becomes "f".
        name.erase(std::min(name.find('@'), name.size()));
        if (!name.empty())
            names.insert(name);
    }
    pclose(output);
    return names;
}
