#include "output/OutputSave.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ErrorReport.h"
#include "text/LineIO.h"
#include "output/MarkedText.h"
#include "platform/FileRewrite.h"
#include "platform/FullPath.h"
#include "text/TextEncoding.h"

namespace {

const char kProgram[] = "Sifton";
const char kCannotOpen[] = "%s could not open the required output file \"%s\"";
const char kCannotReplace[] = "%s could not write the output file \"%s\"";
const char kSeparator[] = "--------------------------------------------\n";

// Colour numbers in the document's colour table.
enum RtfColourNumber { cfNormal = 1, cfSearch, cfReplacement, cfLocation, cfError };

// A file that did not exist gets the mode the user's file-creation mask leaves of 0666.
mode_t NewFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool ReportOpenFailure(const std::string& path, int error)
{
    errno = error;
    ReportSysError(kCannotOpen, kProgram, path.c_str());
    return false;
}

// Puts the complete new file in place of the old one, or says why it could not.
bool CommitOutput(FileRewrite& file, const std::string& path)
{
    int error = file.Commit();
    if (error == 0)
        return true;
    ReportSysErrorCode(static_cast<unsigned>(error), kCannotReplace, kProgram, path.c_str());
    return false;
}

void WriteLineEntry(TRtfWriter& rtf, std::string_view entry, const TSFListData* data, bool showLineNos)
{
    const char kind = entry.front();
    if (showLineNos && data) {
        rtf.Text(std::to_string(data->lineNo), cfLocation);
        rtf.Text("\t", cfLocation);
    }
    const int highlight = kind == ekReplacement ? cfReplacement : cfSearch;
    TMarkedTextReader reader(entry.substr(1));
    TMarkedPiece piece;
    // The line's own bytes 1 to 4 are left out, as in the plain-text output.
    while (reader.Next(piece))
        rtf.Text(piece.text, piece.highlighted ? highlight : cfNormal, piece.highlighted);
}

}  // namespace

bool CheckOutputFileReplaceable(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return true;  // nothing there yet (a path that cannot be reached fails when created)
    const std::string target = ResolveLinks(path);
    int error = 0;
    if (stat(target.c_str(), &status) == 0) {
        // A file that grants nobody write permission is read-only for every user.
        if (S_ISDIR(status.st_mode))
            error = EISDIR;
        else if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            error = EACCES;
        else if (access(target.c_str(), W_OK) != 0)
            error = errno;
    }
    if (error == 0 && access(FolderOf(target).c_str(), W_OK | X_OK) != 0)
        error = errno;
    if (error == 0)
        return true;
    errno = error;
    ReportSysError("The file \"%s\" already exists and %s cannot delete it. Please delete it manually, or choose "
                   "another name",
                   path.c_str(), kProgram);
    return false;
}

bool WriteTextOutput(const std::string& path, const TOutputDocument& document, const TOutputEntries& entries)
{
    FileRewrite file(path);
    if (int error = file.Open({}, NewFileMode()))
        return ReportOpenFailure(path, error);
    const int fd = file.Descriptor();
    // A text file this program writes ends its lines as the platform does: with a line feed.
    InitLineWriter(fd, tf::Ascii | tf::Unix);
    bool ok = qputs(document.title.c_str(), fd) && qputs(document.optionsLine.c_str(), fd) && qputs(kSeparator, fd);
    std::string line;
    std::string shown;
    for (std::size_t i = 0; ok && i < entries.Count(); ++i) {
        PlainEntryText(entries.Text(i), entries.Data(i), document.showLineNos, line);
        // The text is saved as UTF-8, the characters the list shows.
        shown.clear();
        AppendShownLine(line, shown);
        ok = qputs(shown.c_str(), fd);
    }
    if (ok && !FlushLineWriter()) {
        ReportSysError("%s", LineWriterFailure(tf::Ascii));
        ok = false;
    }
    FreeLineBuffers();
    if (!ok) {
        file.Abandon();  // the chosen name keeps what it held
        return false;
    }
    return CommitOutput(file, path);
}

std::string RichTextOutput(const TOutputDocument& document, const TOutputEntries& entries,
                           const TRichTextStyle& style)
{
    TRtfWriter rtf(style.fontName, style.halfPoints,
                   {style.normal, style.search, style.replacement, style.location, style.error});
    rtf.Text(document.title, cfNormal, false, true);
    rtf.EndLine();
    rtf.Text(document.optionsLine, cfNormal, false, true);
    rtf.EndLine();
    rtf.Text(" ", cfNormal);
    rtf.EndLine();
    std::string line;
    for (std::size_t i = 0; i < entries.Count(); ++i) {
        std::string_view entry = entries.Text(i);
        if (entry.empty()) {
            rtf.EndLine();
            continue;
        }
        const char kind = entry.front();
        if (IsLineEntry(kind)) {
            WriteLineEntry(rtf, entry, entries.Data(i), document.showLineNos);
        } else {
            PlainEntryText(entry, nullptr, false, line);
            rtf.Text(line, kind == ekError ? cfError : cfLocation);
        }
        rtf.EndLine();
    }
    return rtf.Finish();
}

bool WriteRichTextOutput(const std::string& path, const TOutputDocument& document, const TOutputEntries& entries,
                         const TRichTextStyle& style)
{
    const std::string bytes = RichTextOutput(document, entries, style);
    FileRewrite file(path);
    if (int error = file.Open({}, NewFileMode()))
        return ReportOpenFailure(path, error);
    if (int error = file.Write(bytes)) {
        file.Abandon();
        ReportSysErrorCode(static_cast<unsigned>(error), kCannotReplace, kProgram, path.c_str());
        return false;
    }
    return CommitOutput(file, path);
}
