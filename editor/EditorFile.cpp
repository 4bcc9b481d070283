// The editor window's documents: opening, saving, the save question, the file actions.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ByteCharMap.h"
#include "DocumentCodec.h"
#include "DocumentFile.h"
#include "DocumentSave.h"
#include "EditorForm.h"
#include "common/ErrorReport.h"
#include "FindRepl.h"
#include "platform/MessagePresenter.h"
#include "text/Utf8.h"

namespace {

// Formats the editor cannot show.
constexpr TextFormat kUnacceptable = tf::Invalid | tf::Binary | tf::NonLatin;
// FileName holds this string while the document has no file. SetFileTitle writes the same literal,
// so both must change together. LoadFile makes paths absolute, so a loaded file of this name is
// not mistaken for an untitled document.
constexpr const char* kUntitled = "Untitled.txt";

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }
std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Two spellings of a path, or a link and its target, count as one file when device and inode
// agree. If either cannot be examined, only equal strings match.
bool SameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return stat(Native(a).c_str(), &sa) == 0 && stat(Native(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string FormatName(TextFormat format)
{
    char text[kFormatTextSize];
    return DescribeFormat(format, text);
}

bool AskYesNo(const std::string& text, bool defaultYes, QWidget* owner, const char* caption)
{
    unsigned style = MB_YESNO | MB_ICONQUESTION | (defaultYes ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
    return PresentMessage(text.c_str(), caption ? caption : "Sifton", style, owner) == IDYES;
}

std::string Composed(const char* format, ...) SF_PRINTF(1, 2);
std::string Composed(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf uses up the argument list it is given, so the measuring pass works on a
    // copy.
    va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // For "ab" the measured length is 2 and the limit passed is 3: the terminating NUL lands on
    // the string's own terminator. A negative length, meaning a formatting error, leaves an empty
    // string.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

// Line and column (from 1) of `position` in `document`.
std::pair<int, int> LineAndColumn(const QTextDocument* document, int position)
{
    const QTextBlock block = document->findBlock(position);
    return {block.blockNumber() + 1, position - block.position() + 1};
}

}  // namespace

// Returns whether the caller may go on to replace or close the document. LoadFile, NewDocument,
// FileOpenExecute and closeEvent stop on false.
bool TfrmEdit::QuerySave(bool closing)
{
    if (!RichEdit->document()->isModified())
        return true;
    const std::string question =
        Composed("%s\"%s\" has changed. Save changes?", closing ? "*** This will close the editor ***\n" : "",
                 Local(QFileInfo(FileName).fileName()).c_str());
    switch (PresentMessage(question.c_str(), "Save file?", MB_YESNOCANCEL | MB_ICONQUESTION, this)) {
    case IDYES:
        FileSaveExecute();
        // A save that failed keeps the document and stops what was to follow.
        return !saveFailed;
    case IDNO:
        // Clearing the flag keeps a later QuerySave from asking again, such as the one in LoadFile
        // after FileOpenExecute has already asked.
        SetModifiedState(false);
        return true;
    case IDCANCEL:
        return false;
    default:
        QApplication::beep();
        return false;
    }
}

// An interactive load asks about unsaved changes, examines the file and puts it in the recent
// list. A reload (interactive false) skips the question and keeps DocFormat, unless that is 0 or a
// format the editor cannot show.
bool TfrmEdit::LoadFile(const QString& givenPath, bool interactive, TextFormat format)
{
    if (interactive && !QuerySave(false))
        return false;
    if (givenPath.isEmpty())
        return false;
    const QString path = QFileInfo(givenPath).absoluteFilePath();
    const std::string native = Native(path);
    if (!FileExists(native)) {
        ReportError("No such file: %s", Native(givenPath).c_str());
        return false;
    }
    TextFormat newFormat = DocFormat;
    int fd = -1;
    const bool examine = interactive || DocFormat == 0 || (DocFormat & kUnacceptable);
    if (examine) {
        if (FileName != kUntitled && SameFile(path, FileName))
            return true;
        // The format argument counts only here. With 0 the file is examined, which may also leave
        // it open in fd for ReadDocument to read.
        newFormat = format;
        if (newFormat == 0)
            newFormat = OpenAndAscertainFormat(native.c_str(), nullptr, 0, &fd, 0);
        if (newFormat == 0 || (newFormat & kUnacceptable)) {
            // ReadDocument, which would otherwise close the descriptor, is not reached on this
            // path.
            if (fd >= 0)
                ::close(fd);
            ReportError("%s editor tried to open file \"%s\"\nHowever it cannot open files of this type (%s)",
                        "Sifton", native.c_str(), FormatName(newFormat).c_str());
            return false;
        }
    }
    if (!ReadDocument(path, fd, newFormat))
        return false;
    // ReadDocument may have turned the format into UTF-8, so even a reload can change it.
    if (examine || newFormat != DocFormat) {
        DocFormat = newFormat;
        SetFileTitle(path, newFormat);
    }
    SetModifiedState(false);
    const bool writable = access(native.c_str(), R_OK | W_OK) == 0;
    // Inexact text is locked even when the file is writable, since saving it would change the
    // characters that were not kept.
    RichEdit->setReadOnly(!writable || !DocExact);
    if (RichEdit->isReadOnly())
        setWindowTitle(windowTitle() + " [READ-ONLY]");
    if (interactive) {
        MruList.removeAll(path);
        MruList.prepend(path);
        while (MruList.size() > MruCapacity)
            MruList.removeAt(MruCapacity);
    }
    FileDate = FileDateOf(native);
    UpdateStatusLine();
    return true;
}

// Takes over fd and closes it whether or not the read succeeds; a negative fd makes it open the
// file itself. The editor's text and the Doc fields change only after the whole file is read, so a
// read error leaves the old document in place.
bool TfrmEdit::ReadDocument(const QString& path, int fd, TextFormat& format)
{
    const std::string native = Native(path);
    if (fd < 0) {
        fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ReportSysError("Could not open \"%s\"", native.c_str());
            return false;
        }
    }
    std::string bytes;
    int error = ReadWholeFile(fd, bytes);
    ::close(fd);
    if (error) {
        // close may have changed errno, so the error of the read is put back for the report.
        errno = error;
        ReportSysError("Could not open \"%s\"", native.c_str());
        return false;
    }
    // 8-bit text whose examined start is ASCII and which holds UTF-8 further on is UTF-8 text.
    if ((format & tf::Ascii) && !(format & (tf::Utf8 | tf::Unicode))) {
        // Both conditions matter: pure ASCII is well-formed too but has no multibyte sequence and
        // keeps its format, while malformed bytes stay 8-bit text.
        const Utf8Check check = CheckUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), false);
        if (check.wellFormed && check.multibyte)
            format = static_cast<TextFormat>((format & ~tf::Ascii) | tf::Utf8);
    }
    DocumentText doc = DecodeDocument(bytes, format);
    // Frees the file's bytes before the widget takes in the text; clear() could keep the memory
    // allocated.
    bytes = std::string();
    DocFinalLineEnd = doc.finalLineEnd;
    DocBytewise = doc.bytewise;
    DocExact = doc.unholdable < 0;
    searchStartMark = QTextCursor();
    RichEdit->setPlainText(doc.text);
    searchStartMark = QTextCursor(RichEdit->document());
    RichEdit->moveCursor(QTextCursor::Start);
    if (!DocExact) {
        const auto [line, column] = LineAndColumn(RichEdit->document(), static_cast<int>(doc.unholdable));
        ReportError("The file \"%s\" holds characters that this editor cannot keep as they are (a zero byte, a "
                    "carriage return inside a line or a separator character; the first at line %d, column %d). "
                    "It is opened read-only, so that it cannot be saved changed",
                    native.c_str(), line, column);
    }
    return true;
}

void TfrmEdit::NewDocument()
{
    if (!QuerySave(false))
        return;
    RichEdit->clear();
    SetModifiedState(false);
    DocFormat = tf::Ascii;
    DocFinalLineEnd = true;
    DocBytewise = false;
    DocExact = true;
    SetFileTitle(QString(), 0);
    // A date of 0 turns CheckFileDate off, since there is no file to watch.
    FileDate = 0;
    RichEdit->setReadOnly(false);
    UpdateStatusLine();
}

void TfrmEdit::FileOpenExecute()
{
    if (!QuerySave(false))
        return;
    QFileDialog dialog(this, "Open");
    dialog.setObjectName("OpenDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix("txt");
    dialog.setNameFilters({"Text files (*)", "C++ source files (*.cpp)", "C++ header files (*.h)",
                           "Visual Basic files (*.bas)", "Pascal/Delphi files (*.pas)"});
    if (FileName != kUntitled)
        dialog.setDirectory(QFileInfo(FileName).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LoadFile(dialog.selectedFiles().first(), true, 0);
}

// The result goes into saveFailed, which QuerySave reads after the call. An untitled document goes
// through the Save As dialog, and an unmodified one is not written.
void TfrmEdit::FileSaveExecute()
{
    saveFailed = false;
    if (FileName == kUntitled)
        FileSaveAsExecute();
    else if (RichEdit->document()->isModified())
        saveFailed = !SaveFile(false, FileName);
}

void TfrmEdit::FileSaveAsExecute()
{
    saveFailed = false;
    QFileDialog dialog(this, "Save As");
    dialog.setObjectName("SaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QFileInfo current(FileName);
    dialog.setDirectory(current.absolutePath());
    dialog.selectFile(current.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    saveFailed = !SaveFile(path != FileName, path);
}

// Settles the format, writes, and only then changes the editor's state, so a refused or failed
// save leaves FileName, DocFormat and the modified flag as they were.
bool TfrmEdit::SaveFile(bool askFormat, const QString& path)
{
    const std::string native = Native(path);
    TextFormat format = DocFormat;
    if (askFormat) {
        if (FileExists(native)) {
            TextFormat existing = OpenAndAscertainFormat(native.c_str(), nullptr, 0, nullptr, 0);
            if (existing == 0 || (existing & kUnacceptable)) {
                if (!AskYesNo(Composed("\"%s\" already exists and has an invalid format (%s). \n\nWould you like this "
                                       "file to take on the format of the file you are currently editing (Yes), or "
                                       "would you like to abort the file save (No)?",
                                       native.c_str(), FormatName(existing).c_str()),
                              true, this, "File format clash"))
                    return false;
                format = DocFormat;
            } else if (existing != DocFormat) {
                const std::string question = Composed(
                    "\"%s\" already exists and is of different format (%s) to the file you are currently editing "
                    "(%s)\n\nWould you like the new file to maintain its existing format (Yes), or take on the "
                    "format of the file you are currently editing (No)?  Click Cancel to abort this file save",
                    native.c_str(), FormatName(existing).c_str(), FormatName(DocFormat).c_str());
                switch (PresentMessage(question.c_str(), "File format clash", MB_YESNOCANCEL, this)) {
                case IDYES: format = existing; break;
                case IDNO: format = DocFormat; break;
                default: return false;
                }
            } else {
                format = existing;
            }
        } else if (DocFormat == tf::Ascii) {
            format = 0;
        } else {
            const bool keep = AskYesNo(Composed("You are saving to \"%s\"\nThe file you are currently editing is of "
                                                "type %s\n\nWould you like the new file to keep this format (Yes), "
                                                "or would you like to save it as standard ascii (No)?",
                                                native.c_str(), FormatName(DocFormat).c_str()),
                                       true, this, "File format clash");
            format = keep ? DocFormat : tf::Ascii;
        }
    }
    if (format == 0)
        format = tf::Ascii;
    if (!WriteDocument(path, format))
        return false;
    if (path != FileName || format != DocFormat) {
        // This has to come before DocFormat is overwritten, because it needs the old format as
        // well as the new one. It gives the same value WriteDocument used for the bytes just
        // written.
        DocBytewise = DocBytewise && (format & tf::Utf8) && (DocFormat & tf::Utf8);
        SetFileTitle(path, format);
        DocFormat = format;
        // The new file was written from the characters in the editor, so the two agree and the
        // read-only lock can go.
        DocExact = true;
        RichEdit->setReadOnly(false);
    }
    SetModifiedState(false);
    // FileName may just have been changed by SetFileTitle. Without the new date, CheckFileDate
    // would take the editor's own save for an outside change.
    FileDate = FileDateOf(Native(FileName));
    UpdateStatusLine();
    return true;
}

bool TfrmEdit::WriteDocument(const QString& path, TextFormat format)
{
    const std::string native = Native(path);
    // SameFile also recognises another path to the same file, so an inexact document cannot
    // overwrite its source through a link. Saving it to a different file is allowed.
    if (!DocExact && SameFile(path, FileName)) {
        ReportError("The file \"%s\" holds characters that this editor cannot keep as they are. It was not saved, "
                    "so that it stays as it is",
                    native.c_str());
        return false;
    }
    const bool bytewise = DocBytewise && (format & tf::Utf8) && (DocFormat & tf::Utf8);
    const SaveOutcome saved = SaveDocumentText(*RichEdit->document(), native, format, bytewise, DocFinalLineEnd);
    if (saved.badPosition >= 0) {
        const auto [line, column] = LineAndColumn(RichEdit->document(), static_cast<int>(saved.badPosition));
        ReportError("The character '%s' (U+%04X) at line %d, column %d cannot be stored in the format of \"%s\" (%s). "
                    "The file was not saved",
                    Local(QString(QChar(saved.badCharacter))).c_str(), static_cast<unsigned>(saved.badCharacter), line,
                    column, native.c_str(), FormatName(format).c_str());
        return false;
    }
    if (int error = saved.error) {
        if (saved.failedAtCreation)
            ReportSysErrorCode(static_cast<unsigned>(error), "Could not open file \"%s\" to save it", native.c_str());
        else if (format & tf::Unicode)
            ReportSysErrorCode(static_cast<unsigned>(error), "Unicode writer (uqputs) could not write to disk");
        else
            ReportSysErrorCode(static_cast<unsigned>(error), "Ascii writer (qputs) could not write to disk");
        return false;
    }
    return true;
}

void TfrmEdit::FilePrintExecute()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("PrintDialog");
    // A PDF file is one of the printers.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printer.setDocName(FileName);
    RichEdit->print(&printer);
}

void TfrmEdit::FormatFontExecute()
{
    QFontDialog dialog(RichEdit->font(), this);
    dialog.setObjectName("FontDialog");
    dialog.setOption(QFontDialog::DontUseNativeDialog, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The font is no part of the file, so the modified flag is put back as it was.
    const bool modified = RichEdit->document()->isModified();
    RichEdit->setFont(dialog.selectedFont());
    FontChanged = true;
    RichEdit->document()->setModified(modified);
}

// Runs when the window is activated. A deleted file has date 0, which differs from a recorded
// date, and so leads to the question as well.
void TfrmEdit::CheckFileDate()
{
    if (FileDate == 0 || FileDate == FileDateOf(Native(FileName)))
        return;
    // Closing the message box activates this window again; with 0 here, that activation does not
    // ask a second time.
    FileDate = 0;
    const std::string question =
        Composed("File \"%s\" date/time has changed. Reload?", Native(FileName).c_str());
    if (PresentMessage(question.c_str(), "Sifton", MB_YESNO, this) == IDYES) {
        LoadFile(FileName, false, 0);
    } else {
        // Taking the new date stops the question from coming back for the same change. The text
        // may now differ from the file, so it counts as modified and can be saved.
        FileDate = FileDateOf(Native(FileName));
        RichEdit->document()->setModified(true);
    }
}

// Gives the characters the editor shows for bytes taken from a file. Null gives a null string, and
// the bytes end at the first NUL.
QString TfrmEdit::TextOfFileBytes(const char* bytes) const
{
    if (!bytes)
        return QString();
    if (DecodesUtf8(DocFormat, DocBytewise))
        return QString::fromUtf8(bytes);
    // In a 16-bit document each byte becomes the character of the same number: 0xE9 gives U+00E9.
    if (DocFormat & tf::Unicode)
        return QString::fromLatin1(bytes);
    // UTF-8 documents shown bytewise come here too, so each byte becomes one character, as it does
    // in the displayed text.
    QString text;
    for (const char* p = bytes; *p; ++p)
        text.append(QChar(CharOfByte(static_cast<unsigned char>(*p))));
    return text;
}

// Converts a length in file bytes, counted from position from, into a length in editor characters;
// in UTF-8 the two bytes of U+00E9 make one. The conversion sees only the rest of that line.
int TfrmEdit::CharsOfFileBytes(int from, int bytes) const
{
    const QTextBlock block = RichEdit->document()->findBlock(from);
    const QString rest = block.text().mid(from - block.position());
    return static_cast<int>(CharsForBytes(rest, bytes, DocFormat, DocBytewise));
}
