/*
 * Words the settings layer's error messages and shows them. The Report functions choose a text for
 * the failure and pass it to RegErrorBox(), which formats it into a fixed buffer and presents it.
 * They take the key's path and handle from the current state, so they have to be called while the
 * key that failed is still current.
 */
#include "settings/RegAccesReport.h"

#include <cstdarg>
#include <cstdio>

#include "settings/RegAcces.h"
#include "platform/MessagePresenter.h"

void RegErrorBox(const char* functionName, const char* format, ...)
{
    char message[kMessageSize];
    char caption[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    int n = FormatBoundedV(message, sizeof message, format, arguments);
    va_end(arguments);
    // A negative result means the text did not fit; no second box follows.
    if (n < 0)
        return;  // the overflow has been told already
    std::snprintf(caption, sizeof caption, "Function %s()", functionName);
    PresentMessage(message, caption, MB_OK | MB_ICONEXCLAMATION);
}

// Returns a literal, so the result needs no freeing and stays valid.
const char* RegTypeName(std::uint32_t type)
{
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return "(Unknown)";
    }
}

// Null and "" both name a key's default value. Any other name is returned as the caller's own
// pointer, not a copy.
const char* RegValueLabel(const char* valueName)
{
    return valueName && *valueName ? valueName : "(Default)";
}

void ReportQueryError(long code, const char* functionName, const char* valueName)
{
    RegAccesState& state = CurrentRegState();
    const char* name = RegValueLabel(valueName);
    if (code == ERROR_ACCESS_DENIED)
        RegErrorBox(functionName, "You tried to %s \"%s\" in key \"%s%s\". You do not have permission", "read", name,
                    "", state.path.c_str());
    else if (code == ERROR_INVALID_HANDLE)
        RegErrorBox(functionName, "API call %s() returned ERROR_INVALID_HANDLE for value %s. %s", "RegQueryValueEx",
                    name, state.subKey ? "Is the key OK?" : "No key is open");
    else
        RegErrorBox(functionName, "Error code %ld returned by API call %s() for value \"%s\"", code,
                    "RegQueryValueEx", name);
}

void ReportWrongType(const char* functionName, const char* valueName, std::uint32_t expected, std::uint32_t found)
{
    // The numbers stand beside the names so that a type shown as "(Unknown)" can still be
    // identified. They are cast because %ld takes a long, whose width can differ from 32 bits.
    RegErrorBox(functionName,
                "Dud Registry value type found for \"%s\\\\%s\". Expected %s (i.e %ld), but found %s (i.e %ld). "
                "Using wrong GetXXX() function",
                CurrentRegState().path.c_str(), RegValueLabel(valueName), RegTypeName(expected), static_cast<long>(expected),
                RegTypeName(found), static_cast<long>(found));
}

void ReportBadFieldType(const char* functionName, int fieldType, const char* valueName)
{
    RegErrorBox(functionName, "Invalid eFieldTypes parameter (%d) passed to function for value \"%s\"", fieldType,
                RegValueLabel(valueName));
}
