/*
 * Checks how error reports are worded, cut to size and shown, by recording the message boxes they
 * raise and comparing text, caption and count. A report is the caller's formatted message, a
 * separator and a description of the error code, which comes from errno or from an explicit
 * argument. A MessageRecorder is made before the call under test, and errno is set after it, right
 * before the report. The later tests cover overflow, exceptions that hold their text until shown,
 * and the handler for failed allocations.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>

#include "common/ErrorReport.h"
#include "MessageRecorder.h"
#include "platform/registry/Registry.h"

namespace {

// Expected texts come from strerror, so the tests don't depend on the C library's wording. The
// copy into a string matters because a later strerror call may overwrite its buffer.
std::string SystemText(int code) { return std::strerror(code); }

TEST(ErrorReport, ErrorBoxIsAnAlwaysOnTopWarningCaptionedSifton)
{
    MessageRecorder boxes;
    ErrorBox("hello");
    // ASSERT rather than EXPECT: with no box recorded the test must stop before messages[0] is
    // read.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "hello");
    EXPECT_EQ(boxes.messages[0].caption, "Sifton");
    EXPECT_EQ(boxes.messages[0].style, unsigned(MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST));
    EXPECT_EQ(boxes.messages[0].owner, nullptr);
}

TEST(ErrorReport, ReportSysErrorAfterAFailedOpenAddsTheSystemTextOnANewLine)
{
    MessageRecorder boxes;
    // The failed open leaves ENOENT in errno, and the report picks it up from there, so no call
    // that could change errno may come between them.
    ASSERT_EQ(open("/nonexistent/sifton", O_RDONLY), -1);
    ReportSysError("Could not open \"%s\"", "x.txt");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Could not open \"x.txt\"\n ***Problem: " + SystemText(ENOENT));
}

TEST(ErrorReport, FormatSysErrorPutsEverythingOnOneLineAndShowsNothing)
{
    MessageRecorder boxes;
    char buffer[200];
    errno = EACCES;
    int n = FormatSysError(buffer, sizeof buffer, "Could not open \"%s\"", "y");
    EXPECT_EQ(std::string(buffer), "Could not open \"y\"  ***Problem: " + SystemText(EACCES));
    // The result counts the message and the system text but not the 14 characters of "
    // ***Problem: " between them, so it is smaller than the length of the buffer's text.
    EXPECT_EQ(n, int(std::strlen("Could not open \"y\"") + SystemText(EACCES).size()));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(ErrorReport, WithoutAnyErrorCodeTheTextSaysUnknownError)
{
    MessageRecorder boxes;
    errno = 0;
    ReportSysError("nothing went wrong");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "nothing went wrong\n ***Problem: <***Unknown Error***>");
}

TEST(ErrorReport, ReportSysErrorCodeUsesTheGivenCode)
{
    MessageRecorder boxes;
    // With errno cleared, the ENOSPC text can only come from the argument.
    errno = 0;
    ReportSysErrorCode(ENOSPC, "Save %d", 7);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Save 7\n ***Problem: " + SystemText(ENOSPC));
}

TEST(ErrorReport, ReportSysErrorCodeDescribesTheRegistryCodesAsTheSystemDoes)
{
    const struct {
        long code;
        const char* text;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
        {ERROR_WRITE_PROTECT, "The media is write protected."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
        {ERROR_MORE_DATA, "More data is available."},
        {ERROR_NO_MORE_ITEMS, "No more data is available."},
        {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case lets the count start from zero, so one box means this
        // case's box.
        MessageRecorder boxes;
        ReportSysErrorCode(static_cast<unsigned>(c.code), "Key %s", "K");
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.messages[0].text, std::string("Key K\n ***Problem: ") + c.text) << c.code;
    }
    // The two long texts of a damaged or unwritable settings file.
    for (long code : {ERROR_REGISTRY_CORRUPT, ERROR_REGISTRY_IO_FAILED}) {
        MessageRecorder boxes;
        ReportSysErrorCode(static_cast<unsigned>(code), "Key");
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string& text = boxes.messages[0].text;
        // rfind with position 0 can only match at the start, which makes this a prefix test. The
        // rest of these long texts is checked just for the word " registry".
        EXPECT_EQ(text.rfind("Key\n ***Problem: ", 0), 0u) << code;
        EXPECT_NE(text.find(" registry"), std::string::npos) << text;
    }
}

// EIO and ERROR_ACCESS_DENIED are both 5. Passed as an argument, 5 reads "Access is denied.";
// taken from errno, it must give the strerror text. A code of 0 makes ReportSysErrorCode fall back
// on errno.
TEST(ErrorReport, APendingErrnoIsDescribedByTheSystemEvenWhereItsNumberIsARegistryCode)
{
    MessageRecorder boxes;
    errno = EIO;  // the number of ERROR_ACCESS_DENIED
    ReportSysErrorCode(0, "Read");
    // errno isn't set again here, so the first report must leave it at EIO.
    ReportSysError("Read");
    char buffer[200];
    errno = EIO;
    FormatSysError(buffer, sizeof buffer, "Read");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.messages[0].text, "Read\n ***Problem: " + SystemText(EIO));
    EXPECT_EQ(boxes.messages[1].text, "Read\n ***Problem: " + SystemText(EIO));
    EXPECT_EQ(std::string(buffer), "Read  ***Problem: " + SystemText(EIO));
}

TEST(ErrorReport, AMessageTooBigForItsBufferShowsOneOverflowBox)
{
    MessageRecorder boxes;
    std::string big(600, 'x');
    // 600 characters don't fit the limit of 512, so the call returns 0 and the one box shown
    // quotes only the first 400.
    EXPECT_EQ(ReportError("%s", big.c_str()), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text,
              "Error message was too big for its buffer (limit is 512)\nMessage was: " + std::string(400, 'x'));
}

TEST(ErrorReport, SystemTextIsCutToTheBufferAndNeverOverruns)
{
    MessageRecorder boxes;
    char buffer[24];
    std::memset(buffer, 'Z', sizeof buffer);
    errno = ENOENT;
    // A size of 20 leaves 19 characters and the terminator: 10 digits plus the first 9 characters
    // of the separator. The buffer really has 24 bytes, so the 'Z' at index 20 shows whether
    // anything was written past the stated size.
    int n = FormatSysError(buffer, 20, "%s", "0123456789");
    EXPECT_GT(n, 0);
    EXPECT_EQ(std::string(buffer), "0123456789  ***Prob");
    EXPECT_EQ(buffer[20], 'Z');
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(ErrorReport, ExceptionsKeepTheirTextUntilShown)
{
    MessageRecorder boxes;
    clException empty("%s", "");
    // An exception with empty text shows no box at all.
    empty.Show();
    EXPECT_EQ(boxes.Count(), 0u);

    clException plain("Token %d", 3);
    EXPECT_EQ(plain.length, 7);
    plain.Show();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Token 3");

    errno = ENOENT;
    // The constructor takes errno into errorCode and builds the whole text at once, so later
    // changes to errno don't matter.
    clSysException sys("*** Could not open input file \"%s\" ***", "f");
    EXPECT_EQ(sys.errorCode, unsigned(ENOENT));
    EXPECT_EQ(std::string(sys.text), "*** Could not open input file \"f\" ***\n ***Problem: " + SystemText(ENOENT));
}

TEST(ErrorReport, AnOverlongExceptionIsStillShownCut)
{
    MessageRecorder boxes;
    // The constructor itself raises the overflow box and sets length to -1, yet the text keeps the
    // first 511 characters, a 512-byte buffer less its terminator. Show must therefore not treat a
    // negative length as empty.
    clException big("%s", std::string(700, 'y').c_str());
    EXPECT_EQ(big.length, -1);
    ASSERT_EQ(boxes.Count(), 1u);  // the overflow box
    big.Show();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.messages[1].text, std::string(511, 'y'));
}

// Storing the pointer in a volatile keeps the compiler from dropping an allocation whose result is
// otherwise unused.
char* volatile keep;

TEST(ErrorReport, AFailedAllocationIsToldAndRaisesBadAlloc)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator reports huge allocations itself";
#endif
    MessageRecorder boxes;
    InstallAllocationFailureHandler();
    volatile std::size_t huge = std::size_t(1) << 62;
    EXPECT_THROW(keep = new char[huge], std::bad_alloc);
    // The handler is process-wide, so it is removed before the checks that could end the test
    // early.
    RestoreAllocationFailureHandler();
    EXPECT_EQ(std::get_new_handler(), nullptr);
    // At least one box, not exactly one, because operator new may call its handler repeatedly
    // before it gives up.
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Failed to allocate memory");
}

}  // namespace
