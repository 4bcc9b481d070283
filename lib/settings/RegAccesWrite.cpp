/*
 * Stores values in the open sub-key of the current state. The typed setters hand a pointer and a
 * field type to SetReg(), which works out registry type and byte count, and SetRegTyped() makes
 * the one registry call and reports its failure. The field type alone decides how many bytes are
 * read from the pointer, except for ftBinary, so the two have to match.
 */
#include <cstring>

#include "settings/RegAcces.h"
#include "settings/RegAccesReport.h"

namespace {

// The length of a multi-string: its strings up to and including the second 0 byte in a row
// (an empty list is two 0 bytes).
std::uint32_t MultiStringSize(const char* list)
{
    // The list must end in two 0 bytes, or the loop runs past it. For "a", 0, "b", 0, 0 it stops
    // at n = 3 and the size is 5; an empty list stops at 0 and gives 2.
    std::uint32_t n = 0;
    while (list[n] != '\0' || list[n + 1] != '\0')
        ++n;
    return n + 2;
}

}  // namespace

long SetRegTyped(const char* valueName, std::uint32_t type, const void* data, std::uint32_t size)
{
    RegAccesState& state = CurrentRegState();
    const char* function = "SetReg";
    // Writes do not look at `noSuchKey`: without an open key the call fails and the user is told.
    long code = RegSetValueEx(state.subKey, valueName, 0, type, static_cast<const std::uint8_t*>(data), size);
    if (code == ERROR_SUCCESS)
        return code;
    const char* name = RegValueLabel(valueName);
    if (code == ERROR_INVALID_HANDLE)
        RegErrorBox(function, "API call %s() returned ERROR_INVALID_HANDLE for value %s. %s", "RegSetValueEx", name,
                    state.subKey ? "Is the key OK?" : "No key is open");
    else if (code == ERROR_ACCESS_DENIED)
        RegErrorBox(function, "You tried to %s \"%s\" in key \"%s%s\". You do not have permission", "write to", name,
                    "", state.path.c_str());
    else
        RegErrorBox(function, "Error code %ld returned by API call %s() for value \"%s\"", code, "RegSetValueEx", name);
    return code;
}

long SetReg(const char* valueName, const void* data, eFieldTypes fieldType, int size)
{
    std::uint8_t number[4];
    switch (fieldType) {
    case ftShort: {
        std::int16_t shortValue;
        std::memcpy(&shortValue, data, sizeof shortValue);
        // Widening keeps the sign: -2 (0xFFFE) is stored as 0xFFFFFFFE, so a reader of the full 32
        // bits also sees -2.
        std::int32_t longValue = shortValue;
        std::memcpy(number, &longValue, sizeof number);
        return SetRegTyped(valueName, REG_DWORD, number, 4);
    }
    case ftLong:
        return SetRegTyped(valueName, REG_DWORD, data, 4);
    case ftString:
        // The text must not be null. "abc" is stored as 4 bytes, terminator included.
        return SetRegTyped(valueName, REG_SZ, data,
                           static_cast<std::uint32_t>(std::strlen(static_cast<const char*>(data)) + 1));
    case ftVBSingle:
        return SetRegTyped(valueName, REG_BINARY, data, 4);
    case ftVBDouble:
        return SetRegTyped(valueName, REG_BINARY, data, 8);
    case ftBinary:
        // Refused before the cast below, which would turn -1 into 4294967295 bytes.
        if (size < 0) {
            RegErrorBox("SetReg", "Error code %ld returned by API call %s() for value \"%s\"",
                        static_cast<long>(ERROR_INVALID_PARAMETER), "RegSetValueEx", RegValueLabel(valueName));
            return ERROR_INVALID_PARAMETER;
        }
        return SetRegTyped(valueName, REG_BINARY, data, static_cast<std::uint32_t>(size));
    case ftMultiString:
        return SetRegTyped(valueName, REG_MULTI_SZ, data, MultiStringSize(static_cast<const char*>(data)));
    }
    // Reached only by a number that is no enumerator, since each case above returns.
    ReportBadFieldType("SetReg", static_cast<int>(fieldType), valueName);
    return 13;
}

long SetRegShort(const char* valueName, std::int16_t value) { return SetReg(valueName, &value, ftShort); }

long SetRegLong(const char* valueName, std::int32_t value) { return SetReg(valueName, &value, ftLong); }

long SetRegString(const char* valueName, const char* text) { return SetReg(valueName, text, ftString); }

long SetRegMultiString(const char* valueName, const char* list) { return SetReg(valueName, list, ftMultiString); }

long SetRegVBDouble(const char* valueName, double value) { return SetReg(valueName, &value, ftVBDouble); }

long SetRegBinary(const char* valueName, const void* data, int size)
{
    return SetReg(valueName, data, ftBinary, size);
}
