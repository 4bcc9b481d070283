// Reading what a help file holds, from damaged and unusual input as well as from what the help
// compiler writes: addresses, contents and index lists, the system object, a topic's words.

#include <string>

#include <gtest/gtest.h>

#include "HelpAddress.h"
#include "HelpSystemInfo.h"
#include "SiteMap.h"
#include "TopicText.h"

namespace {

// The part before "::" is the file, the part behind it the topic, and what follows '#' the anchor.
// The cases also fix that a storage prefix is dropped, that backslashes become slashes, and that a
// topic gets exactly one leading slash, whether it came with none or with two. An address without
// a file name is refused.
TEST(HelpAddressParsing, TakesEveryFormOfAnAddressApart)
{
    struct Case {
        const char* address;
        bool ok;
        const char* file;
        const char* topic;
        const char* anchor;
    } cases[] = {
        {"Sifton.chm", true, "Sifton.chm", "", ""},
        {"/opt/s/Sifton.chm::/HTML_Files\\Misc\\Customer_Support.htm", true, "/opt/s/Sifton.chm",
         "/HTML_Files/Misc/Customer_Support.htm", ""},
        {"Sifton.chm::HTML_Files/a.htm#fields", true, "Sifton.chm", "/HTML_Files/a.htm", "fields"},
        {"mk:@MSITStore:C.chm::/a.htm", true, "C.chm", "/a.htm", ""},
        {"MS-ITS:C.chm::\\\\a.htm", true, "C.chm", "/a.htm", ""},
        {"Sifton.chm::", true, "Sifton.chm", "", ""},
        {"::/a.htm", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        // A new object for each case, so no field can keep a value from the address before.
        HelpAddress parsed;
        EXPECT_EQ(ParseHelpAddress(c.address, parsed), c.ok) << c.address;
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.file, c.file) << c.address;
        EXPECT_EQ(parsed.topic, c.topic) << c.address;
        EXPECT_EQ(parsed.anchor, c.anchor) << c.address;
    }
}

// One list entry as a site map holds it. Name and address go in unescaped, so a caller who wants
// an ampersand writes "&amp;" himself.
std::string Object(const char* name, const char* local)
{
    return std::string("<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"") + name +
           "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
}

TEST(SiteMapParsing, ReadsNestedListsAndTheTopicsOfEachEntry)
{
    // The properties object must give no entry, and the list that follows Main must become its
    // children. The last object mixes upper and lower case, single quotes and bare values, and
    // names two topics. The <UL> in the comment must not open a list.
    std::string html = "<HTML><BODY><OBJECT type=\"text/site properties\"><param name=\"X\" value=\"1\"></OBJECT>"
                       "<UL>" + Object("Main", "HTML_Files\\Main.htm") + "<UL>" +
                       Object("Child &amp; more", "HTML_Files/Child.htm#part") + "</UL>" +
                       "<LI><object TYPE='text/sitemap'><PARAM NAME=name VALUE=Bare><param name=\"Local\" value=\"b.htm\">"
                       "<param name=\"Local\" value=\"c.htm\"></object>" + "<!-- <UL> in a comment -->" +
                       "</UL></BODY></HTML>";
    std::vector<SiteMapEntry> map = ParseSiteMap(html);
    // Two, because the child belongs under Main. It is an ASSERT since the lines below index the
    // result.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].name, "Main");
    EXPECT_EQ(map[0].topics, std::vector<std::string> {"/HTML_Files/Main.htm"});
    ASSERT_EQ(map[0].children.size(), 1u);
    EXPECT_EQ(map[0].children[0].name, "Child & more");
    EXPECT_EQ(map[0].children[0].topics, std::vector<std::string> {"/HTML_Files/Child.htm#part"});
    EXPECT_EQ(map[1].name, "Bare");
    // The outer parentheses are needed: the preprocessor would take the comma inside the braces as
    // the start of another macro argument.
    EXPECT_EQ(map[1].topics, (std::vector<std::string> {"/b.htm", "/c.htm"}));
}

TEST(SiteMapParsing, DamagedListsKeepWhatCanBeUnderstood)
{
    // Unbalanced lists, an object that never ends, a tag cut off, lists nested far too deep.
    std::string deep;
    // 20000 lists, each inside the one before, are meant for a parser that would use up the stack
    // by going one call deeper for each level.
    for (int i = 0; i < 20000; ++i)
        deep += "<UL>" + Object("x", "x.htm");
    const std::string cases[] = {
        "</UL></UL>" + Object("A", "a.htm") + "</UL>",
        "<UL>" + Object("A", "a.htm") + "<UL><UL><UL>",
        "<UL>" + Object("A", "a.htm") + "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"B",
        "<UL>" + Object("A", "a.htm") + "<OBJECT type=\"text/sitemap\"><param name=\"Local\" value=\"nameless.htm\"></OBJECT>",
        deep,
    };
    for (const std::string& html : cases) {
        std::vector<SiteMapEntry> map = ParseSiteMap(html);
        ASSERT_FALSE(map.empty()) << html.substr(0, 80);
        // Only the deep case is longer than 100000 characters, and its outermost entry is "x"; the
        // other cases all begin with "A".
        EXPECT_EQ(map[0].name, html.size() > 100000 ? "x" : "A");
        // Neither the entry cut off in its name nor the one without a name may appear beside the
        // first.
        EXPECT_EQ(map.size(), 1u) << html.substr(0, 80);
    }
    EXPECT_TRUE(ParseSiteMap("").empty());
    EXPECT_TRUE(ParseSiteMap("<UL><LI><OBJECT").empty());
}

// Only the four bytes in front of a record's data: the code, a zero, and the length with its low
// byte first, so 300 becomes 0x2C 0x01. The caller appends the data himself, which lets a test
// announce more than it delivers.
std::string Record(unsigned code, const std::string& data)
{
    // The braces build the string from single characters, so the zero bytes stay in it.
    return {static_cast<char>(code), 0, static_cast<char>(data.size()), static_cast<char>(data.size() >> 8)};
}

TEST(HelpSystemInfoParsing, ReadsTheRecordsUpToAnyDamage)
{
    // Strings with zero bytes are given their length, or they would end at the first zero. The
    // record with code 9 has no field in the result and must be stepped over by its length, so
    // that the index file behind it is still found.
    std::string data = std::string("\3\0\0\0", 4) + Record(0, "Sifton.hhc") + "Sifton.hhc" +
                       Record(3, std::string("Sifton Help\0", 12)) + std::string("Sifton Help\0", 12) +
                       Record(2, "HTML_Files\\The_main_window.htm") + "HTML_Files\\The_main_window.htm" +
                       Record(9, "xyz") + "xyz" + Record(1, "Sifton.hhk") + "Sifton.hhk";
    HelpSystemInfo info = ParseHelpSystemInfo(data);
    EXPECT_EQ(info.contentsFile, "/Sifton.hhc");
    EXPECT_EQ(info.indexFile, "/Sifton.hhk");
    EXPECT_EQ(info.defaultTopic, "/HTML_Files/The_main_window.htm");
    // The record holds 12 bytes, the last a zero; the title must come out without it.
    EXPECT_EQ(info.title, "Sifton Help");

    // A record longer than what is left ends the reading; what came before it stays.
    std::string cut = std::string("\3\0\0\0", 4) + Record(3, "Title") + "Title" + Record(0, std::string(300, 'x')) + "abc";
    // The second record announces 300 bytes and only 3 follow, so "abc" must not become the
    // contents file.
    HelpSystemInfo partial = ParseHelpSystemInfo(cut);
    EXPECT_EQ(partial.title, "Title");
    EXPECT_EQ(partial.contentsFile, "");
    EXPECT_EQ(ParseHelpSystemInfo("").title, "");
    // One byte behind the first four is too little for a record's own four-byte head.
    EXPECT_EQ(ParseHelpSystemInfo(std::string("\3\0\0\0\3", 5)).title, "");
}

TEST(TopicTextExtraction, TakesTheVisibleWordsAndTheTitle)
{
    TopicText text = ExtractTopicText(
        "<html><head><title>\n  Find &amp; Replace\n window </title><style>p { color: red }</style>"
        "<script type=\"text/javascript\">var hidden = 1;</script></head>"
        "<body><!-- comment words --><p class=\"note\">Caf\xc3\xa9 Ann's &lt;b&gt; x&#65;y CASE_Word</p>"
        "<SCRIPT>more()</SCRIPT>after<br");
    // Entities are decoded, and line breaks and runs of blanks shrink to one blank, with none left
    // at the ends.
    EXPECT_EQ(text.title, "Find & Replace window");
    // The title's words come first, then the body's, all in lower case. An apostrophe parts words
    // and an underscore does not. "&lt;b&gt;" is text and leaves "b", while "x&#65;y" is decoded
    // to "xAy" before it is taken as one word. The unfinished "<br" at the end adds nothing.
    std::vector<std::string> expected {"find", "replace", "window", "caf\xc3\xa9", "ann", "s", "b", "xay",
                                       "case_word", "after"};
    EXPECT_EQ(text.words, expected);
    EXPECT_TRUE(ExtractTopicText("").words.empty());
    // A script that is never closed hides everything up to the end of the text.
    EXPECT_EQ(ExtractTopicText("<p>open <script>never closed").words, std::vector<std::string> {"open"});
}

}  // namespace
