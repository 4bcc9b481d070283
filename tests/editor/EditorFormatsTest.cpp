// The editor opens every text format and saves it back byte for byte; an edit is saved in the
// document's own format; what the text widget cannot hold opens read-only.
#include <QAction>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EditorHarness.h"
#include "TempDir.h"

namespace {

using namespace std::string_literals;

// A first line long enough that the format check stops at its line feed.
const std::string kHead(130, 'h');

// Each input byte becomes one 16-bit unit whose high byte is zero, so the input is taken as
// Latin-1: "\r\n" gives 0D 00 0A 00 in little-endian order and 00 0D 00 0A in big-endian order. No
// byte order mark is written; a row that wants one puts it in front.
std::string Utf16(const std::string& latin, bool bigEndian)
{
    std::string out;
    for (unsigned char c : latin) {
        out.push_back(bigEndian ? '\0' : static_cast<char>(c));
        out.push_back(bigEndian ? static_cast<char>(c) : '\0');
    }
    return out;
}

// UTF-16 with characters beyond Latin-1: U+0142 (l with stroke) and U+20AC (euro).
std::string Utf16Wide(bool bigEndian)
{
    std::string out = Utf16("x ", bigEndian);
    // Both characters fit in one unit, so no surrogates are needed. U+20AC is written as 20 AC in
    // big-endian order and as AC 20 in little-endian order.
    for (char16_t c : {u'\u0142', u'\u20AC'}) {
        out.push_back(static_cast<char>(bigEndian ? c >> 8 : c & 0xFF));
        out.push_back(static_cast<char>(bigEndian ? c & 0xFF : c >> 8));
    }
    return out;
}

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The files in `path`, but for the settings folder.
std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.path().filename() != "config")
            names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted to make the
    // list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives 253 bytes: 1 to 255 without line feed and carriage return, which would end the line. Zero
// is left out because a document with zero bytes opens read-only and could not be saved back.
std::string AllBytes()
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r')
            bytes.push_back(static_cast<char>(b));
    return bytes;
}

class EditorFiles : public EditorTest {
protected:
    // Types a character and takes it back: the document is modified, its text unchanged.
    static void TouchAndSave()
    {
        QTextCursor cursor = EditorText()->textCursor();
        cursor.insertText("x");
        cursor.deletePreviousChar();
        // The enabled Save action shows that the editor counts the document as modified. A failed
        // ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(EditorAction("FileSave")->isEnabled());
        EditorAction("FileSave")->trigger();
        Pump(0);
    }
};

// One file to open, touch and save. A null `shown` skips the comparison of the line's text, for
// rows where it would be unwieldy or is checked in another way.
struct FormatCase {
    const char* name;
    std::string bytes;
    std::uint16_t given;     // the format the host passes (0: the editor examines the file)
    const char* suffix;      // what the caption ends with
    int line;                // a line to look at and the text it shows
    const char16_t* shown;
};

TEST_F(EditorFiles, EveryFormatOpensAndSavesBackByteForByte)
{
    // Bytes without a character in Windows-1252, such as 0x81, must show as the control of the
    // same number and return to that byte. In "utf8-invalid" the mark promises UTF-8 but the bytes
    // break its rules, so each shows as one character: C3 as U+00C3, FF as U+00FF. In
    // "utf8-after-the-first-block" the first byte beyond ASCII comes only after 9132 bytes (131 +
    // 9001), and the caption must still say UTF-8.
    const FormatCase cases[] = {
        {"dos", kHead + "\r\ncaf\xE9 \x80\x81\x8D\x8F\x90\x9D\xA0\xFF\r\ntab\there\r\n", 0, "h.txt", 2,
         u"caf\u00E9 \u20AC\u0081\u008D\u008F\u0090\u009D\u00A0\u00FF"},
        {"unix", kHead + "\nsecond\nthird\n", 0, "(ascii, Unix)", 3, u"third"},
        {"no-final-line-end", kHead + "\r\nlast", 0, "h.txt", 2, u"last"},
        {"every-byte", AllBytes() + "\r\n" + AllBytes() + "\r\n", 0x8, "h.txt", 1, nullptr},
        {"utf8", "\xEF\xBB\xBF" + kHead + "\r\ncaf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC \xF0\x9F\x98\x80\r\n", 0,
         "(UTF-8, with Byte Order Mark)", 2, u"caf\u00E9 na\u00EFve \u20AC \U0001F600"},
        {"utf8-unix", "\xEF\xBB\xBF" + kHead + "\nline\n", 0, "(Unix, UTF-8, with Byte Order Mark)", 2, u"line"},
        {"utf8-without-bom", kHead + "\ncaf\xC3\xA9 \xCE\xB1\xCE\xB2\n", 0, "(Unix, UTF-8)", 2, u"caf\u00E9 \u03B1\u03B2"},
        {"utf8-after-the-first-block", kHead + "\n" + std::string(9000, 'a') + "\n\xCF\x80\n", 0, "(Unix, UTF-8)", 3,
         u"\u03C0"},
        {"utf8-invalid", "\xEF\xBB\xBF" + kHead + "\n\xC3( \xFF\xFE\xE9 ok\n", 0, "UTF-8", 2,
         u"\u00C3( \u00FF\u00FE\u00E9 ok"},
        {"utf16le-bom", "\xFF\xFE"s + Utf16(kHead + "\r\n", false) + Utf16Wide(false) + Utf16("\r\n", false), 0,
         "(Unicode, little-endian, with Byte Order Mark)", 2, u"x \u0142\u20AC"},
        {"utf16be-bom-unix", "\xFE\xFF"s + Utf16(kHead + "\nsecond\n", true), 0, "big-endian", 2, u"second"},
        {"utf16le", Utf16(kHead + "\r\nsecond\r\n", false), 0, "(Unicode, little-endian)", 2, u"second"},
        {"utf16be", Utf16(kHead + "\r\n", true) + Utf16Wide(true) + Utf16("\r\n", true), 0, "(Unicode, big-endian)",
         2, u"x \u0142\u20AC"},
        {"zero-length", "", 0, "(zero-length)", 1, u""},
        {"long-line", kHead + "\n" + std::string(200000, 'a') + "b\n", 0, "Unix)", 2, nullptr},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(std::string(c.name) + "h.txt", c.bytes);
        Open(path, c.given);
        // The expected text may stand anywhere in the caption, as some rows give only a fragment
        // of it, such as "big-endian".
        EXPECT_TRUE(EditorCaption().endsWith(QString::fromUtf8(c.suffix)) ||
                    EditorCaption().contains(QString::fromUtf8(c.suffix)))
            << EditorCaption().toStdString();
        EXPECT_FALSE(EditorText()->isReadOnly());
        // Blocks are numbered from 0 and the table's lines from 1.
        const QTextBlock block = EditorText()->document()->findBlockByNumber(c.line - 1);
        if (c.shown) {
            EXPECT_EQ(block.text(), QString::fromUtf16(c.shown));
        }
        // The 200000 letters and the final "b" must stay together in one block of 200001
        // characters.
        if (std::string(c.name) == "long-line") {
            EXPECT_EQ(block.text().size(), 200001);
        }
        TouchAndSave();
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
        // A finished save leaves the document unmodified. That also lets New clear the editor for
        // the next row without a question, which the check for no boxes after the loop relies on.
        EXPECT_FALSE(EditorAction("FileSave")->isEnabled());
        EditorAction("FileNew")->trigger();
    }
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.boxes.front().text.toStdString();
}

// The expected bytes are written out in full, so a change of line ends, byte order mark or
// encoding anywhere in the file shows up, not just a wrong "X".
struct EditCase {
    const char* name;
    std::string bytes;
    std::uint16_t given;
    std::string edited;  // the file after "X" was typed at the start of line 2
};

TEST_F(EditorFiles, AnEditIsSavedInTheDocumentsFormat)
{
    // The "X" must take the form of its file: one byte 58 in the 8-bit and UTF-8 rows, 58 00 in
    // "utf16le-bom" and 00 58 in "utf16be-unix". The last row is too short to have the long first
    // line, and passes its format instead of having the file examined.
    const EditCase cases[] = {
        {"dos", kHead + "\r\nb\r\n", 0, kHead + "\r\nXb\r\n"},
        {"unix", kHead + "\nb\n", 0, kHead + "\nXb\n"},
        {"utf8", "\xEF\xBB\xBF" + kHead + "\r\n\xC3\xA9\r\n", 0, "\xEF\xBB\xBF" + kHead + "\r\nX\xC3\xA9\r\n"},
        {"utf8-without-bom", kHead + "\n\xC3\xA9\n", 0, kHead + "\nX\xC3\xA9\n"},
        {"utf16le-bom", "\xFF\xFE"s + Utf16(kHead + "\r\nb\r\n", false), 0,
         "\xFF\xFE"s + Utf16(kHead + "\r\nXb\r\n", false)},
        {"utf16be-unix", Utf16(kHead + "\nb\n", true), 0, Utf16(kHead + "\nXb\n", true)},
        {"8-bit given by the host", "a\r\n\xE9\r\n", 0x8, "a\r\nX\xE9\r\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(std::string(c.name) + ".txt", c.bytes);
        Open(path, c.given, 2);
        EditorText()->textCursor().insertText("X");
        EditorAction("FileSave")->trigger();
        Pump(0);
        EXPECT_EQ(ReadFileBytes(path), c.edited);
        EditorAction("FileNew")->trigger();
    }
    EXPECT_TRUE(answerer.boxes.empty());
}

TEST_F(EditorFiles, ADocumentWithZeroBytesOpensReadOnlyAndIsNeverSavedOverItsFile)
{
    // The `s` suffix keeps the whole literal; without it the string would end at the zero byte,
    // after "abc". That byte is the fourth of the first line, hence the column 4 expected in the
    // message.
    const std::string bytes = "abc\0def\r\nsecond\r\n"s;
    const std::string path = dir.Write("nul.txt", bytes);
    Open(path, 0x8);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.contains("cannot keep")) << answerer.boxes[0].text.toStdString();
    EXPECT_TRUE(answerer.boxes[0].text.contains("line 1, column 4"));
    EXPECT_TRUE(EditorText()->isReadOnly());
    EXPECT_TRUE(EditorCaption().endsWith(" [READ-ONLY]"));
    // Even a forced save onto the file leaves it alone.
    EditorText()->textCursor().insertText("X");
    // Read-only stops the user's typing but not an edit made through a text cursor. The document
    // is therefore modified here, and Save has something to write.
    EditorAction("FileSave")->trigger();
    Pump(0);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    // The refused save shows a second box after the one from opening, and leaves the document
    // modified.
    EXPECT_EQ(answerer.boxes.size(), 2u);
    EXPECT_TRUE(EditorAction("FileSave")->isEnabled());
}

// Large documents are saved in slices of their text: an edit far into the document, a surrogate
// pair where one slice of a long line ends and the next begins, a last line without a line end.
struct LargeEditCase {
    const char* name;
    std::string bytes;
    int line, column;     // where the text is typed (from 1, from 0)
    const char16_t* typed;
    std::string edited;
};

TEST_F(EditorFiles, ALargeEditedDocumentIsSavedInItsFormat)
{
    // These are 654 lines of 101 bytes, 66054 in all, so the text before an edit near the end is
    // already longer than one slice of 65536.
    const std::string lines = Repeated(std::string(99, 'a') + "\r\n", 654);
    // Slices are of 65536 characters: the pair's high half ends the first slice of line 100.
    const std::string longLine = std::string(65535, 'a') + "\xF0\x9F\x98\x80\xC3\xA9\n";
    const std::string head = "\xEF\xBB\xBF" + kHead + "\n" + Repeated("a\n", 98);
    const LargeEditCase cases[] = {
        {"8-bit, no final line end", kHead + "\r\n" + lines + "\x80\xE9 tail\r\nlast", 656, 1, u"\u20AC\u00E9b",
         kHead + "\r\n" + lines + "\x80\x80\xE9" + "b\xE9 tail\r\nlast"},
        {"UTF-8 Unix, a pair across two slices", head + longLine + "z\n", 101, 0, u"\U0001F600y",
         head + longLine + "\xF0\x9F\x98\x80yz\n"},
        {"UTF-16 with a byte order mark", Utf16le(kHead + "\r\n" + lines), 300, 50, u"\u00E9",
         Utf16le(kHead + "\r\n" + Repeated(std::string(99, 'a') + "\r\n", 298) + std::string(50, 'a') + "\xE9" +
                 std::string(49, 'a') + "\r\n" + Repeated(std::string(99, 'a') + "\r\n", 355))},
    };
    for (const LargeEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("large.txt", c.bytes);
        Open(path);
        // The cursor is made from the block and moved right by the column, so the edit does not
        // depend on where opening the file put the caret.
        QTextCursor cursor(EditorText()->document()->findBlockByNumber(c.line - 1));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, c.column);
        cursor.insertText(QString::fromUtf16(c.typed));
        EditorAction("FileSave")->trigger();
        Pump(0);
        EXPECT_EQ(ReadFileBytes(path), c.edited);
        EditorAction("FileNew")->trigger();
    }
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.boxes.front().text.toStdString();
}

struct UnstorableCase {
    const char* name;
    std::string bytes;
    int line, column;
    const char16_t* typed;
    const char* reported;
};

// The save must fail as a whole: the old file keeps its bytes, nothing is left beside it, and the
// document stays modified so that the user can still save it in another way.
TEST_F(EditorFiles, ACharacterTheFormatCannotStoreIsReportedAndNothingIsWritten)
{
    // In the second row U+20AC can be stored, as byte 80, so the report must name the character
    // after it, in column 2. By then 1178070 bytes come before the edited line: 132 for the first
    // line and 18999 lines of 62.
    const UnstorableCase cases[] = {
        {"8-bit", kHead + "\r\nb\r\n", 2, 0, u"\u0142", "(U+0142) at line 2, column 1"},
        // Found after more than a write's worth of bytes: the new file is begun, then dropped.
        {"8-bit, far into the document", kHead + "\r\n" + Repeated(std::string(60, 'a') + "\r\n", 20000), 19001, 0,
         u"\u20AC\u0142", "(U+0142) at line 19001, column 2"},
    };
    for (const UnstorableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes from the previous row are dropped, so that the count below covers this row alone.
        answerer.boxes.clear();
        const std::string path = dir.Write("plain.txt", c.bytes);
        Open(path, 0, c.line);
        QTextCursor cursor(EditorText()->document()->findBlockByNumber(c.line - 1));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, c.column);
        cursor.insertText(QString::fromUtf16(c.typed));
        EditorAction("FileSave")->trigger();
        Pump(0);
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_TRUE(answerer.boxes[0].text.contains(c.reported)) << answerer.boxes[0].text.toStdString();
        EXPECT_TRUE(EditorAction("FileSave")->isEnabled());
        // Only the file itself may remain; a partly written new file would show up here as a
        // second name.
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"plain.txt"}));
        // The document is still modified, so New asks about it. The answer is set beforehand
        // because the question comes up while the action runs.
        answerer.Answer({QMessageBox::No});
        EditorAction("FileNew")->trigger();
    }
}

TEST_F(EditorFiles, BinaryAndMissingFilesAreRefusedAndTheShownDocumentStays)
{
    const std::string good = dir.Write("good.txt", kHead + "\r\nkeep\r\n");
    Open(good);
    // The caption is kept from before the two refused files, to show afterwards that neither
    // replaced the document.
    const QString caption = EditorCaption();
    Open(dir.Write("bin.dat", "\x01\x02\x03\x04\x05\x06"s));
    Open(dir / "missing.txt");
    // One box for each refused file, in the order they were opened; the checks below index them,
    // so a wrong count must stop the test.
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(), "Sifton editor tried to open file \"" + (dir / "bin.dat") +
                                                        "\"\nHowever it cannot open files of this type (binary)");
    EXPECT_EQ(answerer.boxes[1].text.toStdString(), "No such file: " + (dir / "missing.txt"));
    EXPECT_EQ(EditorCaption(), caption);
    EXPECT_EQ(EditorText()->document()->findBlockByNumber(1).text(), "keep");
}

}  // namespace
