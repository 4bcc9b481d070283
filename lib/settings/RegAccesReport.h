#pragma once
// The settings layer's own message boxes: its words, with the caption "Function %s()".

#include <cstdint>

#include "common/ErrorReport.h"

// A box with no owner, the exclamation icon and an OK button, captioned after the function.
void RegErrorBox(const char* functionName, const char* format, ...) SF_PRINTF(2, 3);

// "REG_SZ", "REG_DWORD", ... or "(Unknown)".
const char* RegTypeName(std::uint32_t type);
// The value's name as messages write it: "(Default)" for the default value.
const char* RegValueLabel(const char* valueName);

void ReportQueryError(long code, const char* functionName, const char* valueName);
void ReportWrongType(const char* functionName, const char* valueName, std::uint32_t expected, std::uint32_t found);
void ReportBadFieldType(const char* functionName, int fieldType, const char* valueName);
