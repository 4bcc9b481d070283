/*
 * Gives the harnesses their aborting failure report, silent message boxes and two plain text
 * counts by which they turn away patterns too slow to compile.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/MessagePresenter.h"

[[noreturn]] void FuzzFailure(const char* what, std::string_view detail)
{
    std::fprintf(stderr, "%s\n", what);
    std::string shown;
    // Unsigned, so byte 0xE9 prints as \xE9 without sign extension; a backslash is escaped too,
    // which keeps it distinct from an escape.
    for (unsigned char c : detail.substr(0, 400)) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        }
    }
    if (!shown.empty())
        std::fprintf(stderr, "  %s\n", shown.c_str());
    std::abort();
}

void QuietMessages()
{
    // Harnesses call this for every input, but the presenter is set once per process.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetMessagePresenter([](const MessageRequest& request) { return DefaultAnswer(request.style); });
}

std::size_t StackedRepetitions(const std::string& pattern)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char c : pattern) {
        // "a+*b?" counts 0, 1, 2, 0, 1, so the result is 2.
        run = (c == '*' || c == '+' || c == '?') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::size_t RepeatedGroups(const std::string& pattern)
{
    std::size_t repeated = 0;
    // Nesting is not examined: "\(a\)*\(b\)+" gives 2, just as nested groups would.
    for (std::size_t at = pattern.find("\\)"); at != std::string::npos; at = pattern.find("\\)", at + 2))
        repeated += at + 2 < pattern.size() && (pattern[at + 2] == '*' || pattern[at + 2] == '+' || pattern[at + 2] == '?');
    return repeated;
}
