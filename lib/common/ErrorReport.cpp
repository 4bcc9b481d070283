/*
 * Formats messages into bounded buffers, adds the system's description of an error where asked,
 * and shows the result in a box or keeps it in an exception. Formatting goes through
 * FormatBoundedV, which reports text that does not fit in a box of its own and returns -1. The
 * system-error functions share the file's separator, which must be set before
 * FormatWithDescriptionV runs. An optional handler reports failed allocations.
 */
#include "common/ErrorReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/MessagePresenter.h"
#include "platform/registry/Registry.h"

namespace {

// Put between a message and its " ***Problem: " part: a line feed for boxes, a blank for
// messages that go on one line of the output list.
char separator = '\n';

const char kProblem[] = " ***Problem: ";
const char kUnknownError[] = "<***Unknown Error***>";

std::new_handler previousHandler = nullptr;
bool handlerInstalled = false;

void AllocationFailed()
{
    // Showing the box may itself run out of memory and come back here; the flag makes that inner
    // call throw at once instead of recursing.
    static bool reporting = false;
    if (!reporting) {
        reporting = true;
        try {
            ErrorBox("Failed to allocate memory");
        } catch (...) {
        }
        reporting = false;
    }
    // Operator new tries again whenever its handler returns, so the handler has to throw to end
    // the loop.
    throw std::bad_alloc();
}

// Appends `text` to `buffer` (which holds `used` bytes of `size`), cutting it to what fits.
int AppendBounded(char* buffer, int size, int used, const char* text)
{
    // One byte is held back for the terminator: with size 10 and 7 bytes used, 2 characters fit.
    int room = size - used - 1;
    if (room <= 0)
        return 0;
    int n = static_cast<int>(std::strlen(text));
    if (n > room)
        n = room;
    std::memcpy(buffer + used, text, static_cast<std::size_t>(n));
    buffer[used + n] = '\0';
    return n;
}

}  // namespace

int ErrorBox(const char* text)
{
    return PresentMessage(text, "Sifton", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
}

int FormatBoundedV(char* buffer, int size, const char* format, va_list arguments)
{
    if (size <= 0)
        return -1;
    int n = std::vsnprintf(buffer, static_cast<std::size_t>(size), format, arguments);
    // vsnprintf returns the length the whole text needs, so a result equal to size already means
    // that the last character was cut.
    if (n >= 0 && n < size)
        return n;
    char overflow[kMessageSize];
    std::snprintf(overflow, sizeof overflow,
                  "Error message was too big for its buffer (limit is %d)\nMessage was: %.400s", size, buffer);
    ErrorBox(overflow);
    return -1;
}

int FormatBounded(char* buffer, int size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = FormatBoundedV(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

namespace {

// FormatWithSysErrorV, with the description of a given `code` taken from `describe` when it
// has one; errno is always described by the system's library.
int FormatWithDescriptionV(char* buffer, int size, const char* format, va_list arguments, unsigned code,
                           const char* (*describe)(long code))
{
    // Code 0 stands for the current errno, read before the formatting below can change it.
    if (code == 0) {
        code = static_cast<unsigned>(errno);
        describe = nullptr;
    }
    int length = FormatBoundedV(buffer, size, format, arguments);
    if (length < 0)
        return length;
    int used = length;
    char sep[2] = {separator, '\0'};
    used += AppendBounded(buffer, size, used, sep);
    used += AppendBounded(buffer, size, used, kProblem);
    if (code != 0) {
        char system[256];
        const char* description = describe ? describe(static_cast<long>(code)) : nullptr;
        // A describer may return null for a code it does not know. This strerror_r returns the
        // text's address, which need not lie in `system`, so the returned pointer is the one to
        // use.
        if (!description)
            description = strerror_r(static_cast<int>(code), system, sizeof system);
        return length + AppendBounded(buffer, size, used, description);
    }
    AppendBounded(buffer, size, used, kUnknownError);
    return length;
}

}  // namespace

int FormatWithSysErrorV(char* buffer, int size, const char* format, va_list arguments, unsigned code)
{
    return FormatWithDescriptionV(buffer, size, format, arguments, code, nullptr);
}

int ReportError(const char* format, ...)
{
    char message[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    int n = FormatBoundedV(message, sizeof message, format, arguments);
    va_end(arguments);
    // On -1 FormatBoundedV has already shown a box, and an empty message shows none.
    if (n > 0)
        ErrorBox(message);
    return 0;
}

namespace {

int ReportSysErrorV(unsigned code, const char* format, va_list arguments, const char* (*describe)(long code))
{
    char message[kMessageSize];
    separator = '\n';
    if (FormatWithDescriptionV(message, sizeof message, format, arguments, code, describe) >= 0)
        ErrorBox(message);
    return 0;
}

}  // namespace

int ReportSysError(const char* format, ...)
{
    // Saved first, because the calls that follow may change errno.
    unsigned code = static_cast<unsigned>(errno);
    va_list arguments;
    va_start(arguments, format);
    ReportSysErrorV(code, format, arguments, nullptr);
    va_end(arguments);
    return 0;
}

int ReportSysErrorCode(unsigned code, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // RegistryErrorText is asked first for a nonzero code; a code of 0 falls back to errno and the
    // system's own text.
    ReportSysErrorV(code, format, arguments, RegistryErrorText);
    va_end(arguments);
    return 0;
}

int FormatSysError(char* buffer, int size, const char* format, ...)
{
    unsigned code = static_cast<unsigned>(errno);
    // The blank stays in force until another function sets the separator, which is why the box and
    // exception paths set the line feed again themselves.
    separator = ' ';
    va_list arguments;
    va_start(arguments, format);
    int n = FormatWithSysErrorV(buffer, size, format, arguments, code);
    va_end(arguments);
    return n;
}

int ReportOutOfMemory()
{
    return ReportError("*** Could not allocate memory! ***");
}

clException::clException() : text(nullptr)
{
    int pending = errno;  // a derived class still wants the error that made it
    text = new char[kMessageSize];
    text[0] = '\0';
    errno = pending;
}

clException::clException(const char* format, ...) : clException()
{
    va_list arguments;
    va_start(arguments, format);
    length = FormatBoundedV(text, kMessageSize, format, arguments);
    va_end(arguments);
}

clException::~clException()
{
    delete[] text;
}

void clException::Show()
{
    // A length of -1 passes too, so a message that was cut to its buffer is still shown.
    if (length != 0)
        ErrorBox(text);
}

// The base constructor runs before errorCode is initialised and puts errno back after allocating,
// so the value read here is still that of the failed call.
clSysException::clSysException(const char* format, ...) : errorCode(static_cast<unsigned>(errno))
{
    separator = '\n';
    va_list arguments;
    va_start(arguments, format);
    length = FormatWithSysErrorV(text, kMessageSize, format, arguments, errorCode);
    va_end(arguments);
}

clSysException::~clSysException() = default;

void InstallAllocationFailureHandler()
{
    // A second installation would save AllocationFailed as its own predecessor, and the original
    // handler would be lost.
    if (handlerInstalled)
        return;
    previousHandler = std::set_new_handler(AllocationFailed);
    handlerInstalled = true;
}

void RestoreAllocationFailureHandler()
{
    // Without an installation previousHandler holds nothing worth restoring, and setting it would
    // remove a handler installed elsewhere.
    if (!handlerInstalled)
        return;
    std::set_new_handler(previousHandler);
    handlerInstalled = false;
}
