/*
 * Checks the registry text format in both directions: what FormatValueLines and FormatRegistryText
 * write, and what ParseRegistryText accepts, refuses and reports. The writing tests pass their
 * output back through Parse and compare bytes or text, so a mismatch between writer and reader
 * shows up. The refusal tests call ParseRegistryText directly, because Parse counts a refusal as a
 * test failure. Each test builds its own hives and shares only the helpers and the constant key
 * path.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/RegistryText.h"

namespace {

using namespace std::string_literals;

// EXPECT_TRUE rather than ASSERT_TRUE, which cannot be used in a function that returns a value.
// After a refusal the test therefore goes on with whatever the hive holds.
RegHive Parse(const std::string& text)
{
    RegHive hive;
    RegTextError error;
    EXPECT_TRUE(ParseRegistryText(text, hive, error)) << "line " << error.line << ": " << error.what;
    return hive;
}

// Null stands for a missing key as well as for a missing value.
const RegValue* Value(RegHive& hive, int root, const RegPath& path, const std::string& name)
{
    RegKey* key = hive.Find(root, path);
    return key ? key->FindValue(name) : nullptr;
}

const RegPath kSifton = {"Software", "Marrowby", "Sifton"};

TEST(RegistryText, EveryTypeIsWrittenInItsFormAndReadBackByteForByte)
{
    struct Case {
        std::uint32_t type;
        std::string data;
        std::string line;
    };
    // Type 1 is quoted only when its single zero byte is the last one and no line break occurs;
    // otherwise the raw bytes follow hex(1). Type 4 needs exactly four bytes, low byte first: 2a
    // 00 00 00 becomes 0000002a, while two bytes fall back to hex(4). The number in brackets is
    // itself hexadecimal, so type 11 reads b. The s suffix keeps the embedded zero bytes, at which
    // a plain literal would end.
    const Case cases[] = {
        {1, "text with \"quotes\" and \\ backslash\0"s, R"("V"="text with \"quotes\" and \\ backslash")"},
        {1, "\0"s, R"("V"="")"},
        {1, "two\nlines\0"s, R"("V"=hex(1):74,77,6f,0a,6c,69,6e,65,73,00)"},
        {1, "no terminator"s, R"("V"=hex(1):6e,6f,20,74,65,72,6d,69,6e,61,74,6f,72)"},
        {1, "inner\0zero\0"s, R"("V"=hex(1):69,6e,6e,65,72,00,7a,65,72,6f,00)"},
        {1, ""s, R"("V"=hex(1):)"},
        {4, "\x2a\0\0\0"s, R"("V"=dword:0000002a)"},
        {4, "\xfe\xff\xff\xff"s, R"("V"=dword:fffffffe)"},
        {4, "\x01\x02"s, R"("V"=hex(4):01,02)"},
        {3, "\x01\xff\x7a"s, R"("V"=hex:01,ff,7a)"},
        {3, ""s, R"("V"=hex:)"},
        {7, "a\0b\0\0"s, R"("V"=hex(7):61,00,62,00,00)"},
        {2, "%HOME%\0"s, R"("V"=hex(2):25,48,4f,4d,45,25,00)"},
        {0, "\x01"s, R"("V"=hex(0):01)"},
        {11, "\x01\x02\x03\x04\x05\x06\x07\x08"s, R"("V"=hex(b):01,02,03,04,05,06,07,08)"},
        {0x12345678, "\xee"s, R"("V"=hex(12345678):ee)"},
    };
    for (const Case& c : cases) {
        RegValue value{"V", c.type, c.data};
        std::string lines = FormatValueLines(value);
        EXPECT_EQ(lines, c.line + "\n") << c.line;

        // FormatValueLines writes no key header, and a value without one is refused, so the header
        // is supplied here.
        RegHive hive = Parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n" + lines);
        const RegValue* back = Value(hive, kCurrentUser, kSifton, "V");
        // Must stop the test, since the next checks dereference the pointer.
        ASSERT_NE(back, nullptr) << lines;
        EXPECT_EQ(back->type, c.type) << lines;
        EXPECT_EQ(back->data, c.data) << lines;
    }
}

TEST(RegistryText, LongHexValuesAreWrappedAndReadBack)
{
    RegValue value{"WindowPlacement", 3, {}};
    for (int i = 0; i < 200; ++i)
        value.data += static_cast<char>(i);
    std::string lines = FormatValueLines(value);
    int count = 0;
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1, ++count) {
        EXPECT_LE(end - start, 80u) << lines;
        // Every line but the last has to end in the backslash that continues it.
        if (end + 1 < lines.size()) {
            EXPECT_EQ(lines[end - 1], '\\') << lines;
        }
    }
    // A loose lower bound: the name and prefix take 22 characters and 200 bytes take 599, so lines
    // of at most 80 need at least eight.
    EXPECT_GT(count, 5);
    RegHive hive = Parse("REGEDIT4\n[HKEY_CURRENT_USER]\n" + lines);
    EXPECT_EQ(hive.roots[kCurrentUser].FindValue("WindowPlacement")->data, value.data);
}

TEST(RegistryText, AWrittenStoreParsesBackToTheSameText)
{
    RegHive hive;
    RegKey& sifton = hive.Create(kCurrentUser, kSifton);
    sifton.SetValue("Options", 4, "\x07\0\0\0"s);
    sifton.SetValue("", 1, "default\0"s);
    sifton.SetValue("Name with \\ and \"", 1, "x\0"s);
    // Long enough to be wrapped: 22 characters of name and prefix, then 131 for the bytes.
    sifton.SetValue("WindowPlacement", 3, std::string(44, '\x11'));
    hive.Create(kCurrentUser, {"Software", "Marrowby", "Sifton", "OutListDetails"}).SetValue("Bold", 4, "\xff\xff\xff\xff"s);
    // A key without values must still get its header line, or it would be lost on reading back.
    hive.Create(kCurrentUser, {"Software", "Marrowby", "Empty"});
    hive.Create(kLocalMachine, {"SOFTWARE"}).SetValue("x", 1, "y\0"s);

    std::string text = FormatRegistryText(hive);
    EXPECT_EQ(text.substr(0, 10), "REGEDIT4\n\n");
    // Values appear in the order they were set, and the one with the empty name is written as @.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n\"Options\"=dword:00000007\n@=\"default\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Marrowby\\Empty]\n"), std::string::npos);
    RegHive back = Parse(text);
    // Comparing the two texts covers names, types, data, order and empty keys at once.
    EXPECT_EQ(FormatRegistryText(back), text);
}

TEST(RegistryText, AHandWrittenExportIsReadWithItsCaseCommentsAndWrappedLines)
{
    // The last header deletes a key that was never created, which must not count as an error.
    const std::string text =
        "\r\nREGEDIT4\r\n"
        "; settings copied from another machine\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Marrowby\\SiftON]\r\n"
        "  ; an indented comment\r\n"
        "\"Options\" = dword:2a\r\n"
        "@=\"C:\\temp\"\r\n"
        "\"Hist\"=hex(7):61,00,\\\r\n"
        "  62,00,\\\r\n"
        "\t00\r\n"
        "\r\n"
        "[hkey_current_user\\software\\marrowby\\sifton\\Sub]\r\n"
        "\"Gone\"=\"x\"\r\n"
        "\"Gone\"=-\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Marrowby\\Dropped]\r\n";
    RegHive hive = Parse(text);
    RegKey* key = hive.Find(kCurrentUser, kSifton);
    ASSERT_NE(key, nullptr);
    // The first spelling of a name stays: the later lower-case header reaches the same key without
    // renaming it.
    EXPECT_EQ(key->name, "SiftON");
    EXPECT_EQ(hive.Find(kCurrentUser, {"software"})->name, "SOFTWARE");
    // Fewer than eight digits are accepted, and the value still fills four bytes.
    EXPECT_EQ(key->FindValue("options")->data, "\x2a\0\0\0"s);
    EXPECT_EQ(key->FindValue("")->data, "C:\\temp\0"s);  // an unknown escape keeps its backslash
    EXPECT_EQ(key->FindValue("Hist")->type, 7u);
    // The three wrapped pieces 61,00 then 62,00 then 00 join into five bytes.
    EXPECT_EQ(key->FindValue("Hist")->data, "a\0b\0\0"s);
    ASSERT_NE(key->Find("SUB"), nullptr);
    // Deleting the only value leaves its key in place.
    EXPECT_TRUE(key->Find("SUB")->values.empty());
}

TEST(RegistryText, DamagedTextIsRefusedWithTheLineWhereItGoesWrong)
{
    struct Case {
        std::string text;
        int line;
    };
    // A value whose continuation runs into the end of the text is reported at the line it starts
    // on, 3. The last case is complete but for its line end, and that alone makes it damaged.
    const Case cases[] = {
        {"[HKEY_CURRENT_USER\\Software]\n", 1},
        {"REGEDIT4\n\x01\x02\x00\x7f garbage\n"s, 2},
        {"REGEDIT4\n\"Orphan\"=\"x\"\n", 2},
        {"REGEDIT4\n[HKEY_NOWHERE\\Software]\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\\\Marrowby]\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\n\"A\"=\"unclosed\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\n\"A\"=dword:123456789\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\n\"A\"=hex:01,2g\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\n\"A\"=hex:01,\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\n\"A\"=hex:01,\\\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\n\"A\"=qword:1\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\njust words\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\n\"A\"=\"x\"", 3},
    };
    for (const Case& c : cases) {
        RegHive hive;
        RegTextError error;
        EXPECT_FALSE(ParseRegistryText(c.text, hive, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_FALSE(error.what.empty());
    }
}

TEST(RegistryText, AFileCutAnywhereButAtALineEndIsDamaged)
{
    RegHive hive;
    RegKey& key = hive.Create(kCurrentUser, kSifton);
    key.SetValue("Options", 4, "\x2a\0\0\0"s);
    // Its 62 bytes need more than one line, so some cuts fall right after a continuation
    // backslash.
    key.SetValue("SearchString", 7, std::string(60, 'x') + "\0\0"s);
    key.SetValue("FileVersion", 1, "0.1.0\0"s);
    const std::string text = FormatRegistryText(hive);
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        RegHive partial;
        RegTextError error;
        bool parsed = ParseRegistryText(std::string_view(text).substr(0, cut), partial, error);
        // A line feed after a backslash is inside a wrapped value, so a cut there is damage.
        // Cutting after 8 bytes leaves REGEDIT4 without its line end and is refused; after 9 it is
        // accepted. A cut at a true line end cannot be told from a shorter file.
        bool atLineEnd = text[cut - 1] == '\n' && (cut < 2 || text[cut - 2] != '\\');
        EXPECT_EQ(parsed, atLineEnd) << "cut after " << cut << " bytes";
    }
}

}  // namespace
