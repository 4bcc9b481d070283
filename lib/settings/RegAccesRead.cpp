/*
 * Reads typed values from the open sub-key of the current state and answers a missing or
 * unsuitable one with the caller's fallback, a found flag of 0 or an error code. The number, real
 * and binary readers query once through ReadValue(), while the text reader first asks for type and
 * length and copies the data only when both suit. A read-only open that found no key sets
 * `noSuchKey`, which the readers test before they touch the registry, so a missing key causes
 * neither a query nor a message. The key has to be opened first and stay current until the last
 * read.
 */
#include <cstring>

#include "settings/RegAcces.h"
#include "settings/RegAccesReport.h"

namespace {

void SetFound(std::int16_t* found, bool value)
{
    if (found)
        *found = value ? -1 : 0;
}

// Reads up to `size` bytes of a value; `type` is REG_NONE when the value has none to tell.
long ReadValue(const char* valueName, void* data, std::uint32_t& size, std::uint32_t& type)
{
    // Preset because a failing query may leave the type unwritten, and callers look at `type`
    // after a failure too. `size` goes in as the room in `data` and comes back as the value's byte
    // count.
    type = REG_NONE;
    return RegQueryValueEx(CurrentRegState().subKey, valueName, nullptr, &type, static_cast<std::uint8_t*>(data), &size);
}

// Copies the fallback into the buffer, cut to the buffer's size.
void CopyFallback(char* buffer, int size, const char* fallback)
{
    // Tested before the subtraction below, which would wrap for a size of 0. A null fallback
    // leaves the buffer as it is.
    if (!fallback || size <= 0)
        return;
    std::size_t n = std::strlen(fallback);
    if (n > static_cast<std::size_t>(size) - 1)
        n = static_cast<std::size_t>(size) - 1;
    // Overlap is allowed, so the fallback may lie in the buffer itself. With a size of 4, "abcdef"
    // is cut to n = 3 and becomes "abc" with its terminator.
    std::memmove(buffer, fallback, n);
    buffer[n] = '\0';
}

}  // namespace

// `out` needs room for 2 bytes with ftShort and 4 with ftLong. It is written only on success, so a
// failed read leaves the caller's variable alone.
long GetBinaryReg(const char* valueName, void* out, eFieldTypes fieldType, std::int16_t* found)
{
    const char* function = "GetBinaryReg";
    SetFound(found, false);
    if (CurrentRegState().noSuchKey)
        return ERROR_FILE_NOT_FOUND;
    if (fieldType != ftShort && fieldType != ftLong) {
        ReportBadFieldType(function, static_cast<int>(fieldType), valueName);
        return 13;
    }
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    std::uint32_t size = sizeof bytes;
    std::uint32_t type;
    long code = ReadValue(valueName, bytes, size, type);
    // A failed query has no type to judge, so it is handled here and not as a wrong type.
    // ERROR_MORE_DATA does tell the type: a 10-byte REG_SZ overruns the 4 bytes, comes back as
    // REG_SZ and goes on to the wrong-type report below.
    if (type == REG_DWORD || (code != ERROR_SUCCESS && code != ERROR_MORE_DATA)) {
        if (code != ERROR_SUCCESS) {
            if (code != ERROR_FILE_NOT_FOUND)
                ReportQueryError(code, function, valueName);
            return code;
        }
        SetFound(found, true);
        std::int32_t value;
        std::memcpy(&value, bytes, sizeof value);
        if (fieldType == ftShort) {
            // Keeps the low 16 bits, which undoes the sign extension of SetReg(): -2 is stored as
            // 0xFFFFFFFE, cut to 0xFFFE and read as -2 again. A stored 70000 (0x11170) comes out
            // as 0x1170, or 4464.
            auto shortValue = static_cast<std::int16_t>(value & 0xFFFF);
            std::memcpy(out, &shortValue, sizeof shortValue);
        } else {
            std::memcpy(out, &value, sizeof value);
        }
        return ERROR_SUCCESS;
    }
    ReportWrongType(function, valueName, REG_DWORD, type);
    return ERROR_MORE_DATA;
}

std::int16_t GetRegShort(const char* valueName, std::int16_t fallback, std::int16_t* found)
{
    std::int16_t value = fallback;
    if (GetBinaryReg(valueName, &value, ftShort, found) != ERROR_SUCCESS)
        return fallback;
    return value;
}

std::int32_t GetRegLong(const char* valueName, std::int32_t fallback, std::int16_t* found)
{
    std::int32_t value = fallback;
    if (GetBinaryReg(valueName, &value, ftLong, found) != ERROR_SUCCESS)
        return fallback;
    return value;
}

void GetRegValueText(const char* valueName, char* buffer, int size, const char* fallback, std::int16_t* found,
                     std::uint32_t expectedType)
{
    RegAccesState& state = CurrentRegState();
    const char* function = "_GetRegValueText";
    long code = ERROR_FILE_NOT_FOUND;
    auto room = static_cast<std::uint32_t>(size > 0 ? size : 0);
    if (!state.noSuchKey) {
        std::uint32_t type = REG_NONE;
        std::uint32_t length = 0;
        // Without a data pointer the query yields just type and length, so the buffer stays
        // untouched until both are checked.
        code = RegQueryValueEx(state.subKey, valueName, nullptr, &type, nullptr, &length);
        if ((code == ERROR_SUCCESS || code == ERROR_MORE_DATA) && type != expectedType && type != REG_EXPAND_SZ) {
            ReportWrongType(function, valueName, expectedType, type);
            code = ERROR_MORE_DATA;
        } else if (code == ERROR_FILE_NOT_FOUND) {
            // A missing value is silent, but a fallback that does not fit is reported before it is
            // cut. Under a missing key this test is not reached and the fallback is cut quietly.
            if (fallback && std::strlen(fallback) + 1 > room) {
                RegErrorBox(function,
                            "The buffer passed to GetRegValueText() for value \"%s\" was too small (%d bytes)%s. It "
                            "should be %d bytes",
                            RegValueLabel(valueName), size, " for the default string",
                            static_cast<int>(std::strlen(fallback) + 1));
                code = ERROR_MORE_DATA;
            }
        } else if (code != ERROR_SUCCESS) {
            ReportQueryError(code, function, valueName);
        } else if (length > room) {
            RegErrorBox(function,
                        "The buffer passed to GetRegValueText() for value \"%s\" was too small (%d bytes)%s. It "
                        "should be %d bytes",
                        RegValueLabel(valueName), size, "", static_cast<int>(length));
            code = ERROR_MORE_DATA;
        } else {
            // `room` turns into the number of bytes read, while `size` still holds the buffer's
            // limit for the steps below.
            code = ReadValue(valueName, buffer, room, type);
            if (code == ERROR_SUCCESS) {
                // A value stored without its terminator (by hand, or by another program) still
                // ends inside the buffer: a string stops at the first 0, a list at the second.
                auto end = static_cast<std::size_t>(room);
                // For "abc" stored as 3 bytes and a buffer of 10, `end` is 3 and zeros go to
                // positions 3 and 4. A buffer of exactly 3 has no byte left after the text, so the
                // last one gives way and the string reads "ab".
                auto limit = static_cast<std::size_t>(size);
                if (end < limit)
                    buffer[end] = '\0';
                if (end + 1 < limit)
                    buffer[end + 1] = '\0';
                if (end == limit && end > 0 && buffer[end - 1] != '\0')
                    buffer[end - 1] = '\0';
                SetFound(found, true);
                return;
            }
            // A value deleted between the two queries counts as missing.
            if (code != ERROR_FILE_NOT_FOUND)
                ReportQueryError(code, function, valueName);
        }
    }
    // Every path except the successful read ends here.
    SetFound(found, false);
    CopyFallback(buffer, size, fallback);
}

double GetRegValueVBDouble(const char* valueName, double fallback, std::int16_t* found)
{
    SetFound(found, false);
    if (CurrentRegState().noSuchKey)
        return fallback;
    std::uint8_t bytes[8] = {};
    std::uint32_t size = sizeof bytes;
    std::uint32_t type;
    long code = ReadValue(valueName, bytes, size, type);
    if (code == ERROR_SUCCESS && type == REG_BINARY) {
        SetFound(found, true);
        double value;
        // The bytes are taken as they lie in memory, just as SetRegVBDouble() stores them.
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    if ((code == ERROR_SUCCESS || code == ERROR_MORE_DATA) && type != REG_BINARY)
        ReportWrongType("_GetRegValueVBDouble", valueName, REG_BINARY, type);
    return fallback;
}

// Returns `buffer` whatever happens, so only `found` tells whether it was filled. The number of
// bytes read is not passed on; a caller that needs it asks GetRegValueSize() first.
void* GetRegValueBinary(const char* valueName, void* buffer, int size, std::int16_t* found)
{
    SetFound(found, false);
    if (CurrentRegState().noSuchKey)
        return buffer;
    auto room = static_cast<std::uint32_t>(size > 0 ? size : 0);
    std::uint32_t type;
    long code = ReadValue(valueName, buffer, room, type);
    if (code == ERROR_SUCCESS && type == REG_BINARY)
        SetFound(found, true);
    else if ((code == ERROR_SUCCESS || code == ERROR_MORE_DATA) && type != REG_BINARY)
        ReportWrongType("_GetRegValueBinary", valueName, REG_BINARY, type);
    return buffer;
}

std::uint16_t GetRegValueSize(const char* valueName)
{
    RegAccesState& state = CurrentRegState();
    if (state.noSuchKey)
        return 0;
    std::uint32_t size = 0;
    // Failures are silent here, so an empty value and an unreadable one both give 0.
    if (RegQueryValueEx(state.subKey, valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return 0;
    return static_cast<std::uint16_t>(size);
}
