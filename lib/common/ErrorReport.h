#pragma once
// One way of telling the user about a problem: a printf-style message composed into a bounded
// buffer and shown in a warning box captioned "Sifton". For a failed system call the system's own
// description of the error follows " ***Problem: ". The same composition can fill a caller's
// buffer instead, for messages that end up in the output list.

#include <cstdarg>
#include <cstddef>

#define SF_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))

// The bound of every composed message.
constexpr int kMessageSize = 512;

// A warning box with no owner, captioned "Sifton", always on top. Returns the box's answer.
int ErrorBox(const char* text);

// Composes at most `size` bytes. Returns the length, or -1 when the message did not fit
// (after telling the user so; the buffer then holds the cut message).
int FormatBounded(char* buffer, int size, const char* format, ...) SF_PRINTF(3, 4);
int FormatBoundedV(char* buffer, int size, const char* format, va_list arguments);

// FormatBounded, then the separator, " ***Problem: " and the system's description of `code`
// (of errno when `code` is 0). Returns -1 when the message did not fit, else the message's
// length plus the length of the system's text.
int FormatWithSysErrorV(char* buffer, int size, const char* format, va_list arguments, unsigned code);

int ReportError(const char* format, ...) SF_PRINTF(1, 2);
int ReportSysError(const char* format, ...) SF_PRINTF(1, 2);
// `code` is an error code of the registry calls (ERROR_ACCESS_DENIED, ...), described as the
// system describes it, or else an errno value; 0 takes errno.
int ReportSysErrorCode(unsigned code, const char* format, ...) SF_PRINTF(2, 3);
// Composes with the system's description of errno on one line (blank separator); shows nothing.
int FormatSysError(char* buffer, int size, const char* format, ...) SF_PRINTF(3, 4);
int ReportOutOfMemory();

// A composed message kept to be handed on or shown later.
class clException {
public:
    explicit clException(const char* format, ...) SF_PRINTF(2, 3);
    virtual ~clException();
    virtual void Show();

    int length = 0;  // composed length, or -1 when the message did not fit
    char* text;      // kMessageSize bytes

protected:
    clException();  // for derived classes that compose the text themselves

private:
    clException(const clException&) = delete;
    clException& operator=(const clException&) = delete;
};

// The same with the system's description of the error that was pending at construction.
class clSysException : public clException {
public:
    explicit clSysException(const char* format, ...) SF_PRINTF(2, 3);
    ~clSysException() override;

    unsigned errorCode;
};

// Installs the handler that tells the user about a failed allocation and then raises
// std::bad_alloc; RestoreAllocationFailureHandler puts the previous handler back.
void InstallAllocationFailureHandler();
void RestoreAllocationFailureHandler();
