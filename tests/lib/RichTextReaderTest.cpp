// A saved rich-text list as a real reader (unrtf) sees it: the texts, the bold spans in their
// colours, the underlined heading, and bytes that need escaping.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "output/OutputSave.h"
#include "TempDir.h"
#include "VectorEntries.h"

namespace {

// The shell returns a non-zero status when the command is missing, so zero means that unrtf ran.
bool HaveUnrtf()
{
    return std::system("unrtf --version >/dev/null 2>&1") == 0;
}

// The path stands in single quotes and so must not contain one. If the pipe cannot be opened the
// result is empty, which the caller's check for "<body>" catches.
std::string UnrtfHtml(const std::string& path)
{
    std::string command = "unrtf --html '" + path + "' 2>/dev/null";
    std::string html;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        for (std::size_t n; (n = fread(block, 1, sizeof block, pipe)) > 0;)
            html.append(block, n);
        pclose(pipe);
    }
    return html;
}

}  // namespace

TEST(RichTextReaderTest, UnrtfReadsTextsColoursBoldAndEscapes)
{
    if (!HaveUnrtf())
        GTEST_SKIP() << "unrtf is not installed";
    // The leading byte picks the kind of line, and \x03 to \x04 encloses the bold span. The same
    // span is red in a \x02 line and green in a \x03 line. The lone \xE9 and the UTF-8 pair
    // \xC3\xA9 must both come out as one é.
    VectorEntries entries{
        {"\x06/src/{braces}\\back.txt", std::nullopt},
        {"\x02one \x03hit\x04 and caf\xE9", TSFListData{12, 0, 8}},
        {"\x03one \x03new\x04 text", TSFListData{12, 0, 8}},
        {"\x05*** error \xC3\xA9 ***", std::nullopt},
    };
    TOutputDocument document{"Sifton - search for \"hit\" (now)", "(Options: CaseSensitive Y)", true};
    // The four colours besides black all differ, so a mixed-up colour changes the HTML.
    TRichTextStyle style{"DejaVu Sans", 20, {0, 0, 0}, {255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {128, 0, 0}};
    TempDir dir;
    const std::string path = dir / "list.rtf";
    ASSERT_TRUE(WriteRichTextOutput(path, document, entries, style));
    const std::string html = UnrtfHtml(path);
    ASSERT_NE(html.find("<body>"), std::string::npos) << html;

    // Braces and backslashes are RTF syntax, so the path survives only if they were escaped. The
    // fragments are looked up one by one; their order is not checked.
    const char* expected[] = {
        "<u>Sifton - search for &quot;hit&quot; (now)",
        "(Options: CaseSensitive Y)",
        "<font color=\"#0000ff\">/src/{braces}\\back.txt",
        "<font color=\"#0000ff\">12",
        "<font color=\"#ff0000\"><b>hit</b>",
        " and caf&eacute;",
        "<font color=\"#008000\"><b>new</b>",
        "<font color=\"#800000\">*** error &eacute; ***",
    };
    for (const char* text : expected)
        EXPECT_NE(html.find(text), std::string::npos) << text << "\n" << html;
}
