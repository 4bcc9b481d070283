#pragma once
// The checker's error log, "SiftonInstallErrors.log" (in the current folder unless told
// otherwise): created at the first problem with a header naming the product, the time and the
// maker; one entry per problem; a closing entry, then one message pointing the user to the log.
// Written through the 8-bit line writer with this system's line ends (LF).

#include <string>

#include "common/ErrorReport.h"

// Appends the formatted message to the log, creating the log first when this is the first
// problem. A log that cannot be created raises clException (with the system's description of
// the error and the message that could not be logged). Returns 0.
int LogError(const char* format, ...) SF_PRINTF(1, 2);
// The same with the system's description of errno appended, as ReportSysError words it.
int LogSysError(const char* format, ...) SF_PRINTF(1, 2);

// When a problem was logged: appends the closing entry, which asks the user to run `ownPath`
// again, closes the log and shows the message box with the log's full path.
void FinishLog(const std::string& ownPath);

// Where the log is written (a path relative to the current folder, or a full one).
void SetLogPath(const std::string& path);
const std::string& LogPath();

// True while the log is open (a problem was logged and FinishLog has not closed it yet).
bool LogIsOpen();
