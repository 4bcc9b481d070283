// Saving the output list as text and as rich text: the bytes written, and what happens to a file
// of the chosen name when the save cannot be completed.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "search/GrepTextSeek.h"
#include "MessageRecorder.h"
#include "output/OutputHeader.h"
#include "output/OutputSave.h"
#include "TempDir.h"
#include "VectorEntries.h"
#include "platform/FileRewrite.h"

namespace {

// TitleAndOptionsLine holds these two texts against OutputTitle and OptionsLine, so the save tests
// can use them as the expected head of a file.
const char kTitle[] = "Sifton - search for \"int\" (13/12/2026 17:05:09)";
const char kOptions[] = "(Options: CaseSensitive N, WholeWord N, FilenameOnly N, Wildcards N)";

// One entry of every kind: spans around tabs, bytes above 127, an escaped line byte 1, a
// replacement, a location that carries line data (a file-names-only list), an entry without data.
VectorEntries EveryKind()
{
    // The first byte of an entry is its kind and the marked text follows it. In "\x03\x03long" the
    // first 3 is therefore the kind and the second one opens a highlight. The first number of
    // TSFListData is the line number that the save may print.
    return {
        {"\x06/src/notes.txt (ascii, Unix)", std::nullopt},
        {"\x02\x03int\x04 a;\t\x03int\x04 b;", TSFListData{17, 0, 0x18}},
        {"\x03\x03long\x04 a;\t\x03int\x04 b;", TSFListData{17, 0, 0x18}},
        {"\x02gr\xFC\xDF \x01" "1 \x03int\x04", TSFListData{120, 0, 0x18}},
        {"\x02\x03int\x04 without data", std::nullopt},
        {"\x06/src/only.txt", TSFListData{3, 1, 8}},
        {"\x05*** Could not open input file \"/src/x\" ***", std::nullopt},
        {"\x04", std::nullopt},
        {"\x04----4 match(es) found in 2 file(s). 3 file(s) searched----", std::nullopt},
    };
}

TOutputDocument Document(bool showLineNos)
{
    return {kTitle, kOptions, showLineNos};
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    // Directory order is unspecified, so the names are sorted before they are compared. The
    // callers use the list to show that no temporary file stays beside the output.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TRichTextStyle SmallStyle()
{
    // The 20 is written as \fs20, which RTF counts in half points. The five colours become entries
    // 1 to 5 of the colour table in this order, so {255, 0, 0} is \cf2 and {128, 0, 0} is \cf5.
    return {"DejaVu Sans", 20, {0, 0, 0}, {255, 0, 0}, {199, 203, 12}, {0, 0, 255}, {128, 0, 0}};
}

}  // namespace

TEST(OutputHeaderTest, TitleAndOptionsLine)
{
    EXPECT_EQ(OutputTitle("int", "13/12/2026 17:05:09"), kTitle);
    // The first flag is shown inverted: CaseSensitive is Y when IgnoreCase is absent, so options
    // of 0 read Y, N, N, N.
    struct Case {
        std::uint32_t options;
        const char* line;
    };
    const Case cases[] = {
        {IgnoreCase, kOptions},
        {0, "(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)"},
        {WholeWord | FilenameOnly | RegExpr | AsciiOnly, "(Options: CaseSensitive Y, WholeWord Y, FilenameOnly Y, "
                                                         "Wildcards Y)"},
        // Only the lowest byte counts: higher bits (the replace engine's) change nothing.
        {0x1F00u | IgnoreCase, kOptions},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionsLine(c.options), c.line) << c.options;
}

TEST(OutputSaveTest, TextIsWrittenByteForByteWithLineFeedLineEnds)
{
    // Both cases share this head; their entries differ just in the number and tab before the match
    // and replacement lines.
    const std::string head = std::string(kTitle) + "\n" + kOptions + "\n" + std::string(44, '-') + "\n\n";
    struct Case {
        bool showLineNos;
        std::string entries;
    };
    const Case cases[] = {
        {true, "/src/notes.txt (ascii, Unix)\n"
               "17\tint a;\tint b;\n"
               "17\tlong a;\tint b;\n"
               "120\tgr\xC3\xBC\xC3\x9F  int\n"  // an 8-bit line is saved in UTF-8, as the list shows it
               "int without data\n"
               "/src/only.txt\n"
               "*** Could not open input file \"/src/x\" ***\n"
               "\n"
               "----4 match(es) found in 2 file(s). 3 file(s) searched----\n"},
        {false, "/src/notes.txt (ascii, Unix)\n"
                "int a;\tint b;\n"
                "long a;\tint b;\n"
                "gr\xC3\xBC\xC3\x9F  int\n"
                "int without data\n"
                "/src/only.txt\n"
                "*** Could not open input file \"/src/x\" ***\n"
                "\n"
                "----4 match(es) found in 2 file(s). 3 file(s) searched----\n"},
    };
    TempDir dir;
    MessageRecorder boxes;
    for (const Case& c : cases) {
        // Both passes use the same path, so the second one also replaces the file of the first.
        const std::string path = dir / "out.txt";
        ASSERT_TRUE(WriteTextOutput(path, Document(c.showLineNos), EveryKind()));
        EXPECT_EQ(ReadFileBytes(path), head + c.entries) << c.showLineNos;
    }
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"out.txt"});
}

TEST(OutputSaveTest, RichTextDocumentIsExact)
{
    VectorEntries entries{
        {"\x06/src/x{1}.txt", std::nullopt},
        {"\x02\x03int\x04 a;\t\x03int\x04 b\\c;", TSFListData{17, 0, 8}},
        {"\x03\x03new\x04 a;", TSFListData{17, 0, 8}},
        {"\x05" "caf\xE9 is cp1252", std::nullopt},
        {"\x04" "caf\xC3\xA9 is UTF-8, \xF0\x9F\x98\x80 too", std::nullopt},
        {"\x04", std::nullopt},
    };
    TOutputDocument document{"Sifton - search for \"a\\b{c}\" (D T)", kOptions, true};
    // A colour word appears where the colour changes. The first 17 follows a location already in
    // \cf4 and needs none, whereas the second follows text in \cf1 and has to switch back. One
    // space after a control word ends that word and is not text, which is why "\\b0  a" has two.
    const std::string expected =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}}\r\n"
        "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red199\\green203\\blue12;"
        "\\red0\\green0\\blue255;\\red128\\green0\\blue0;}\r\n"
        "\\pard\\plain\\f0\\fs20\\cf1\\ul Sifton - search for \"a\\\\b\\{c\\}\" (D T)\\par\r\n"
        "(Options: CaseSensitive N, WholeWord N, FilenameOnly N, Wildcards N)\\par\r\n"
        "\\ulnone  \\par\r\n"
        "\\cf4 /src/x\\{1\\}.txt\\par\r\n"
        "17\\tab\\cf2\\b int\\cf1\\b0  a;\\tab\\cf2\\b int\\cf1\\b0  b\\\\c;\\par\r\n"
        "\\cf4 17\\tab\\cf3\\b new\\cf1\\b0  a;\\par\r\n"
        "\\cf5 caf\\'e9 is cp1252\\par\r\n"
        "\\cf4 caf\\u233? is UTF-8, \\u-10179?\\u-8704? too\\par\r\n"
        "\\par\r\n"
        "}\r\n";
    EXPECT_EQ(RichTextOutput(document, entries, SmallStyle()), expected);

    // Without numbers the number and its tab are left out and nothing else changes.
    document.showLineNos = false;
    const std::string plain = RichTextOutput(document, entries, SmallStyle());
    EXPECT_NE(plain.find("\\cf4 /src/x\\{1\\}.txt\\par\r\n\\cf2\\b int\\cf1\\b0  a;"), std::string::npos) << plain;
    // The \cf4 that preceded the second 17 goes away with the number, so the line starts directly
    // with the highlight's colour.
    EXPECT_NE(plain.find("\\par\r\n\\cf3\\b new\\cf1\\b0  a;\\par"), std::string::npos) << plain;
}

TEST(OutputSaveTest, RichTextIsSevenBitWithBalancedGroups)
{
    // Every byte value in every kind of entry, marker bytes and escapes included.
    VectorEntries entries;
    std::string all;
    // Counting with an int lets the loop reach 255 and end; byte 0 is left out.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    for (char kind : {ekMatch, ekReplacement, ekNotice, ekError, ekLocation})
        entries.Add(std::string(1, kind) + all, TSFListData{1, 0, 8});
    // Both header texts have braces that do not pair up, so writing them unescaped would upset the
    // depth counted below.
    TOutputDocument document{"{\\title}}", "}{", true};
    const std::string rtf = RichTextOutput(document, entries, SmallStyle());
    int depth = 0;
    bool closedOnce = false;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const auto c = static_cast<unsigned char>(rtf[i]);
        ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 32 && c < 127)) << "byte " << int(c) << " at " << i;
        ASSERT_TRUE(!closedOnce || c == '\r' || c == '\n') << "text after the document's end at " << i;
        if (c == '\\') {
            ++i;  // an escaped symbol or the start of a control word
            continue;
        }
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        ASSERT_GE(depth, 0) << i;
        // Set by the brace that brings the depth back to 0. From then on just line ends may
        // follow, so a second top-level group would fail the check above.
        closedOnce = closedOnce || (depth == 0 && c == '}');
    }
    EXPECT_TRUE(closedOnce);
    EXPECT_EQ(depth, 0);
}

TEST(OutputSaveTest, ExistingFileIsReplacedOnlyByACompleteFile)
{
    TempDir dir;
    struct Case {
        const char* name;
        bool rich;
        RewriteStep failAt;  // Create: no fault
        const char* message;
    };
    // The faults cover a step before, during and after the writing of the data, and a message of
    // nullptr marks the cases that must succeed.
    const Case cases[] = {
        {"text saved", false, RewriteStep::Create, nullptr},
        {"rich text saved", true, RewriteStep::Create, nullptr},
        {"text not synced", false, RewriteStep::Sync, "Sifton could not write the output file \""},
        {"text not renamed", false, RewriteStep::Rename, "Sifton could not write the output file \""},
        {"rich text not written", true, RewriteStep::Write, "Sifton could not write the output file \""},
        {"rich text not renamed", true, RewriteStep::Rename, "Sifton could not write the output file \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("list.out", "the old list\n");
        // A new file under the common umask of 022 would get 0644, so 0640 afterwards shows that
        // the mode was carried over.
        chmod(path.c_str(), 0640);
        // The hook returns the errno with which a step is to fail, and 0 lets the step run. It is
        // asked at the steps of the rewrite, so the real code path runs up to the chosen one.
        if (c.message)
            SetRewriteFault([&c](RewriteStep step, std::uint64_t) { return step == c.failAt ? EIO : 0; });
        MessageRecorder boxes;
        const bool saved = c.rich ? WriteRichTextOutput(path, Document(true), EveryKind(), SmallStyle())
                                  : WriteTextOutput(path, Document(true), EveryKind());
        // The hook stays installed until it is replaced and refers to this case, so it is removed
        // before the loop moves on.
        SetRewriteFault({});
        EXPECT_EQ(saved, c.message == nullptr);
        // This holds after a failure too: the half-made new file must be gone.
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"list.out"});
        const std::string bytes = ReadFileBytes(path);
        if (!c.message) {
            EXPECT_EQ(boxes.Count(), 0u);
            // The lengths are those of the two prefixes: "{\rtf" has 5 characters and "Sifton" has
            // 6.
            EXPECT_EQ(bytes.substr(0, c.rich ? 5 : 6), c.rich ? "{\\rtf" : "Sifton");
            struct stat status;
            ASSERT_EQ(stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
            continue;
        }
        EXPECT_EQ(bytes, "the old list\n");
        ASSERT_EQ(boxes.Count(), 1u);
        // Searching backwards from position 0 can match just at the start, so this is a test for a
        // prefix; the message may go on after the file name.
        EXPECT_EQ(boxes.Texts()[0].rfind(c.message + path + "\"", 0), 0u) << boxes.Texts()[0];
    }
}

TEST(OutputSaveTest, WriteFailingHalfWayLeavesTheOldFileAndSaysSo)
{
    // The file-size limit makes the second block of the line writer fail: a real short write.
    TempDir dir;
    const std::string path = dir.Write("list.txt", "the old list\r\n");
    VectorEntries big;
    // Each line takes 19 bytes plus the digits of its number, about 90 KB in all, which is far
    // more than the limit of 20000 set below.
    for (int i = 0; i < 4000; ++i)
        big.Add("\x02line with a \x03match\x04", TSFListData{i + 1, 0, 8});
    MessageRecorder boxes;
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Copying the old limits keeps the hard limit, so the soft one can be raised again afterwards
    // without privileges.
    struct rlimit limit = old;
    limit.rlim_cur = 20000;
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit returns an
    // error instead, and that error is what the test needs.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = WriteTextOutput(path, Document(true), big);
    // Both settings apply to the whole process, so they are undone before anything else is
    // checked. The limit goes first: while it is low, the signal must stay ignored.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileBytes(path), "the old list\r\n");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"list.txt"});
    ASSERT_EQ(boxes.Count(), 1u);
    // This message comes from the line writer, in contrast to the one for a failed sync or rename
    // in the test above. One box must be shown, not one for each.
    EXPECT_EQ(boxes.Texts()[0].rfind("Ascii writer (qputs) could not write to disk", 0), 0u) << boxes.Texts()[0];
}

TEST(OutputSaveTest, NamesThatCannotBeWrittenAreReported)
{
    TempDir dir;
    // The three paths stand for a file without write permission, something that is not a file, and
    // a name not yet in use. The last one is free to be written and must raise no message.
    const std::string readOnly = dir.Write("read-only.txt", "keep me");
    chmod(readOnly.c_str(), 0444);
    const std::string folder = dir.MakeDir("a folder");
    const std::string fresh = dir / "fresh.txt";
    const std::string cannotDelete = "already exists and Sifton cannot delete it. Please delete it manually, or "
                                     "choose another name";
    struct Case {
        std::string path;
        bool replaceable;
    };
    const Case cases[] = {{readOnly, false}, {folder, false}, {fresh, true}};
    for (const Case& c : cases) {
        // A new recorder for each path makes the count start at 0 again.
        MessageRecorder boxes;
        EXPECT_EQ(CheckOutputFileReplaceable(c.path), c.replaceable) << c.path;
        ASSERT_EQ(boxes.Count(), c.replaceable ? 0u : 1u) << c.path;
        if (!c.replaceable) {
            EXPECT_EQ(boxes.Texts()[0].rfind("The file \"" + c.path + "\" " + cannotDelete, 0), 0u)
                << boxes.Texts()[0];
        }
    }
    // The check must not touch what it refuses.
    EXPECT_EQ(ReadFileBytes(readOnly), "keep me");

    // A folder that does not exist: the file cannot be created.
    MessageRecorder boxes;
    const std::string missing = dir / "no such folder/out.txt";
    EXPECT_FALSE(WriteTextOutput(missing, Document(true), EveryKind()));
    EXPECT_FALSE(WriteRichTextOutput(missing, Document(true), EveryKind(), SmallStyle()));
    // The text and the rich text save report a failed open in the same words, one box each.
    ASSERT_EQ(boxes.Count(), 2u);
    for (const std::string& text : boxes.Texts())
        EXPECT_EQ(text.rfind("Sifton could not open the required output file \"" + missing + "\"", 0), 0u) << text;
}
