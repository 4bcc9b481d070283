/*
 * Answers version queries through a replaceable function object, falling back to parsing the uname
 * release while none is installed.
 */
#include "platform/SystemVersion.h"

#include <cstdlib>
#include <sys/utsname.h>
#include <utility>

namespace {

SystemVersionQuery& CurrentQuery()
{
    static SystemVersionQuery query;
    return query;
}

// Reads a decimal number at `text`; false when there is none.
bool ReadNumber(const char*& text, unsigned& number)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // Without digits `end` stays at `text`; anything above 65535 is refused too, strtoul's
    // overflow result included.
    if (end == text || value > 0xFFFFu)
        return false;
    number = static_cast<unsigned>(value);
    text = end;
    return true;
}

}  // namespace

bool KernelVersion(SystemVersionInfo& info)
{
    utsname names;
    if (uname(&names) != 0)
        return false;
    const char* release = names.release;
    SystemVersionInfo found;
    found.platformId = VER_PLATFORM_WIN32_NT;
    // "6.1.0-18-amd64" gives 6, steps over the dot and gives 1; the rest is ignored.
    if (!ReadNumber(release, found.majorVersion) || *release++ != '.' || !ReadNumber(release, found.minorVersion))
        return false;
    // Written only once both numbers are read, so a failure leaves `info` untouched.
    info = found;
    return true;
}

bool GetSystemVersion(SystemVersionInfo& info, bool extended)
{
    if (const SystemVersionQuery& query = CurrentQuery())
        return query(info, extended);
    return KernelVersion(info);
}

SystemVersionQuery SetSystemVersionQuery(SystemVersionQuery query)
{
    return std::exchange(CurrentQuery(), std::move(query));
}
