#include "InstallLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "InstallNames.h"
#include "text/LineIO.h"
#include "platform/FullPath.h"
#include "platform/SysIO.h"

namespace {

// The log; -1 while no problem has been logged.
int logFile = -1;
std::string logPath = kLogFileName;

// The whole formatted text, however long.
std::string FormatWhole(const char* format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

// The system's description of `code` as error messages append it.
std::string ProblemText(int code)
{
    char buffer[256];
    return std::string("\n ***Problem: ") + (code != 0 ? strerror_r(code, buffer, sizeof buffer) : "<***Unknown Error***>");
}

// A clSysException whose message is kept whole, however long the message that could not be
// logged was.
class clLogNotCreated : public clException {
public:
    explicit clLogNotCreated(const std::string& message)
    {
        delete[] text;
        text = new char[message.size() + 1];
        std::memcpy(text, message.c_str(), message.size() + 1);
        length = static_cast<int>(message.size());
    }
};

std::string Header()
{
    const std::time_t now = std::time(nullptr);
    char date[64] = "\n";
    ctime_r(&now, date);  // 24 characters and a line feed
    std::string header = kLogFileName;
    header = header + "\nLogging errors during installation of " + kProduct + " at:\n" + date + "\n" + kCompany +
             "\n----------------------\n\n";
    return header;
}

// Creates the log emptied; a link in its place is not followed (the open fails instead), so
// that the log can never truncate another file.
void CreateLog(const std::string& message)
{
    const int fd = RetryInterrupted(
        [] { return open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666); });
    if (fd < 0) {
        const int code = errno;
        throw clLogNotCreated("The following error was found during the installation process:\n" + message +
                              "\n\nHowever, the install program was unable to create the required log file (" +
                              logPath + ")" + ProblemText(code));
    }
    logFile = fd;
    InitLineWriter(fd, tf::Ascii | tf::Unix);
    qputs(Header().c_str(), logFile);
}

void WriteEntry(const std::string& message)
{
    if (logFile == -1)
        CreateLog(message);
    qputs(message.c_str(), logFile);
}

}  // namespace

int LogError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatWhole(format, arguments);
    va_end(arguments);
    WriteEntry(message);
    return 0;
}

int LogSysError(const char* format, ...)
{
    const int code = errno;
    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatWhole(format, arguments) + ProblemText(code);
    va_end(arguments);
    WriteEntry(message);
    return 0;
}

void SetLogPath(const std::string& path)
{
    logPath = path;
}

const std::string& LogPath()
{
    return logPath;
}

bool LogIsOpen()
{
    return logFile != -1;
}

void FinishLog(const std::string& ownPath)
{
    if (logFile == -1)
        return;
    LogError("\n\nPlease rectify the problems identified in this log file and run the install program \"%s\" again",
             ownPath.c_str());
    FreeLineBuffers();
    close(logFile);
    logFile = -1;
    std::string path;
    if (!FullPathName(logPath.c_str(), path))
        path = logPath;
    const std::string message =
        "Errors were found in the installation process. Please check the log file:\n\"" + path + "\"";
    ErrorBox(message.c_str());
}
