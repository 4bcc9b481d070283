/*
 * Locates the help viewer library and the help file, then opens topics through the library on
 * demand. The paths, the loaded module and its functions live in the shared help object: InitHelp
 * fills in the paths, ShowHelpTopic loads the module at the first request, and CloseHelp resets
 * everything. A failed lookup or load clears the available flag, and requests then stop at their
 * first check until a new InitHelp succeeds.
 */
#include "help/Htmlhlp.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "common/ErrorReport.h"
#include "HtmlHelpApi.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"
#include "platform/SearchPath.h"

namespace {

constexpr const char* kControlName = "HHCTRL.OCX";
constexpr const char* kHelpFileName = "Sifton.chm";
constexpr const char* kProduct = "Sifton";
constexpr const char* kCompany = "Marrowby Pty Ltd";
constexpr const char* kControlKey = "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32";
constexpr const char* kCannotFind =
    "Cannot find the path of the HTML Help file %s. You will not be able to access the %s help utility\n"
    "Please contact %s (see Help | About...)";

// The module stays null until the first topic is asked for, and the function pointers are usable
// only while it is loaded.
struct HelpState {
    bool available = false;
    std::optional<std::string> controlPath;
    std::optional<std::string> filePath;
    void* module = nullptr;
    HtmlHelpAFunc htmlHelpA = nullptr;
    HtmlHelpWFunc htmlHelpW = nullptr;
};
HelpState help;

// 0 when `path` names an existing file, else the system's error code (ENAMETOOLONG for a path
// longer than the system allows).
int FileError(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return errno;
    // A folder with the right name cannot serve as the file, so it counts as an error.
    return S_ISDIR(info.st_mode) ? EISDIR : 0;
}

}  // namespace

std::string FindHelpControl()
{
    std::string path;
    TSettingsKey key(3, kControlKey, true, true);
    if (!key)
        return path;
    if (std::uint16_t size = GetRegValueSize("")) {
        // The two spare null bytes leave room to end a value stored without a terminator.
        std::vector<char> buffer(size + 2u, '\0');
        std::int16_t found = 0;
        GetRegValueText("", buffer.data(), static_cast<int>(buffer.size()), "", &found, REG_SZ);
        if (found)
            path = buffer.data();
    }
    return path;
}

std::vector<std::string> HelpSearchFolders()
{
    return SystemSearchFolders();
}

bool InitHelp()
{
    return InitHelpSearching(HelpSearchFolders());
}

bool InitHelpSearching(const std::vector<std::string>& folders)
{
    const std::string control = FindHelpControl();
    help.available = !control.empty();
    // With no registered path there is nothing to check; ENOENT then leads to the plain not-found
    // message.
    const int controlError = help.available ? FileError(control) : ENOENT;
    if (!help.available || controlError != 0) {
        // A path the system cannot take at all says so; a missing one is plainly not found.
        if (controlError == ENAMETOOLONG) {
            errno = ENAMETOOLONG;
            ReportSysError(kCannotFind, kControlName, kProduct, kCompany);
        } else {
            ReportError(kCannotFind, kControlName, kProduct, kCompany);
        }
        help.available = false;
        return false;
    }
    help.controlPath = control;

    // The current folder wins over the list. The name is kept relative, so it holds only while the
    // working folder stays the same.
    if (FileError(kHelpFileName) == 0) {
        help.filePath = kHelpFileName;
        return help.available;
    }
    int error = ENOENT;
    for (const std::string& folder : folders) {
        std::string candidate = folder + "/" + kHelpFileName;
        const int found = FileError(candidate);
        if (found == 0) {
            // Given a null buffer, realpath allocates the result, hence the free below. If it
            // fails, the unresolved candidate is kept.
            char* full = realpath(candidate.c_str(), nullptr);
            help.filePath = full ? full : candidate;
            std::free(full);
            return help.available;
        }
        // Keeps the first telling error: ENOENT gives way to a later one, and ENOTDIR is passed
        // over. The results ENOENT, EACCES, ENAMETOOLONG end up reported as EACCES.
        if (error == ENOENT && found != ENOTDIR)
            error = found;
    }
    // Set right before the report, because the calls in the loop may have changed errno.
    errno = error;
    ReportSysError(kCannotFind, kHelpFileName, kProduct, kCompany);
    help.available = false;
    return false;
}

std::intptr_t ShowHelpTopic(void* owner, const char* title, const char* topicFile)
{
    if (!help.available || !help.controlPath || !help.filePath) {
        ReportError("The help file for %s (%s) has not been loaded. Please put it into a directory on the path and "
                    "run this again",
                    kProduct, kHelpFileName);
        return 0;
    }
    if (!help.module) {
        // Cleared so that a value found after a failed dlopen comes from this attempt.
        errno = 0;
        help.module = dlopen(help.controlPath->c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!help.module) {
            // The loader leaves errno alone when the file is there but no library it can use.
            if (errno == 0)
                errno = ELIBBAD;
            ReportSysError("Cannot load the HTML Help DLL \"%s\" (%s). You will not be able to use the %s help "
                           "utility. Please contact %s (see Help | About...)",
                           kControlName, help.controlPath->c_str(), kProduct, kCompany);
            help.available = false;
            return 0;
        }
        help.htmlHelpA = reinterpret_cast<HtmlHelpAFunc>(dlsym(help.module, "HtmlHelpA"));
        help.htmlHelpW = reinterpret_cast<HtmlHelpWFunc>(dlsym(help.module, "HtmlHelpW"));
    }
    // With the file Sifton.chm and the topic The_main_window.htm this becomes
    // Sifton.chm::/HTML_Files\The_main_window.htm.
    std::string address = *help.filePath;
    if (topicFile)
        address += std::string("::/HTML_Files\\") + topicFile;
    errno = 0;
    // A library without HtmlHelpA leaves the window null and ends in the same message as a call
    // that opened nothing.
    void* window = help.htmlHelpA ? help.htmlHelpA(owner, address.c_str(), HH_DISPLAY_TOPIC, 0) : nullptr;
    if (!window) {
        ReportSysError("Cannot activate the \"%s\" Help file", title ? title : "");
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(window);
}

void CloseHelp()
{
    if (help.module) {
        // The control's window goes before its code.
        if (help.htmlHelpA)
            help.htmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
        dlclose(help.module);
    }
    // Also drops the function pointers into the unloaded library, and makes a second call do
    // nothing.
    help = HelpState();
}
