#pragma once
// The system's version as the version query reports it: a platform and a major and minor
// version number. The answer is the NT platform with the major and minor numbers of the
// running kernel. Tests put a query of their own in place of the real one.

#include <functional>

enum : unsigned {
    VER_PLATFORM_WIN32s = 0,
    VER_PLATFORM_WIN32_WINDOWS = 1,
    VER_PLATFORM_WIN32_NT = 2,
};

struct SystemVersionInfo {
    unsigned platformId = 0;
    unsigned majorVersion = 0;
    unsigned minorVersion = 0;
};

// Asks with the extended record (`extended`) or with the basic one; false when the query fails.
bool GetSystemVersion(SystemVersionInfo& info, bool extended);

using SystemVersionQuery = std::function<bool(SystemVersionInfo& info, bool extended)>;

// Installs `query` (an empty one restores the real query) and returns the previous one.
SystemVersionQuery SetSystemVersionQuery(SystemVersionQuery query);

// The real query: the kernel's release ("6.1.0-18-amd64") read as major and minor numbers.
bool KernelVersion(SystemVersionInfo& info);
