/*
 * Takes the thread count and the time limit out of the arguments, and works out a thread count for
 * runs that give none. TakeRunSwitches finds each value and hands it to ReadThreads or
 * ReadSeconds, which store a result only when it is in range. A repeated switch overrides the
 * earlier one, and the caller's list is replaced only when the whole pass succeeds.
 */
#include "RunSwitches.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <unistd.h>

#include "common/ErrorReport.h"

namespace {

constexpr long kMostThreads = 1024;
constexpr double kMostSeconds = 24 * 3600;

bool ReadThreads(const char* value, int& threads)
{
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(value, &end, 10);
    // The whole value must be a number: "" has no digits, "4x" has a rest, and "0x10" stops at the
    // x in base 10.
    if (errno || end == value || *end || n < 1 || n > kMostThreads) {
        ReportError("-j takes a number of threads from 1 to %ld, not \"%s\"", kMostThreads, value);
        return false;
    }
    threads = static_cast<int>(n);
    return true;
}

bool ReadSeconds(const char* value, int& milliseconds)
{
    char* end = nullptr;
    errno = 0;
    double seconds = std::strtod(value, &end);
    // The negated range also refuses NaN, which fails both comparisons. The bounds keep the result
    // between 1 and 86,400,000 milliseconds, which fits an int.
    if (errno || end == value || *end || !(seconds >= 0.001 && seconds <= kMostSeconds)) {
        ReportError("-T takes a number of seconds from 0.001 to %.0f, not \"%s\"", kMostSeconds, value);
        return false;
    }
    milliseconds = static_cast<int>(std::lround(seconds * 1000));
    return true;
}

}  // namespace

int UsableProcessors()
{
    cpu_set_t set;
    // Counts the affinity mask, so a process pinned to 2 of 8 processors gets 2. The call fails
    // when the kernel's mask is larger than cpu_set_t; the online count then stands in.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

bool TakeRunSwitches(std::vector<const char*>& arguments, RunSwitches& switches)
{
    std::vector<const char*> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const char* argument = arguments[i];
        bool isSwitch = (argument[0] == '-' || argument[0] == '/') && argument[1];
        char letter = isSwitch ? static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1]))) : 0;
        if (letter == 'J' || letter == 'T') {
            const char* value = argument + 2;
            if (!*value) {
                if (i + 1 >= arguments.size()) {
                    ReportError("The switch %s does not have any associated data/text", argument);
                    return false;
                }
                value = arguments[++i];
            }
            if (letter == 'J' ? !ReadThreads(value, switches.threads) : !ReadSeconds(value, switches.lineTimeLimit))
                return false;
            continue;
        }
        // The value is passed on unexamined with its switch. Otherwise "-P /tmp" would have its
        // path read as -T with the value "mp". R is in the list because the replacement switches
        // are still among the arguments here.
        rest.push_back(argument);
        // A switch's value is the next argument when it is not attached.
        if (letter && std::strchr("SPFOLR", letter) && !argument[2] && i + 1 < arguments.size())
            rest.push_back(arguments[++i]);
    }
    arguments = std::move(rest);
    return true;
}
