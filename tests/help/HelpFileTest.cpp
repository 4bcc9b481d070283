// The help file of the build, read through the help storage library as the viewer reads it:
// every topic the program asks for is there, and no link inside the file leads nowhere.

#include <cerrno>
#include <cstring>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "HelpTopics.h"
#include "ItssLibrary.h"
#include "TempDir.h"

namespace {

// True when `text` finishes with `end`, compared by case, so a page named "A.HTM" would not count
// as ".htm".
bool EndsWith(const std::string& text, const std::string& end)
{
    // The sizes are compared first because the subtraction is unsigned: for a text shorter than
    // `end` it would wrap round, and compare would throw std::out_of_range.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// `link` taken from the object at `from`, as a path inside the help file; empty for links that
// leave the file (web addresses, mail) or stay on the page (#anchor).
std::string LinkTarget(const std::string& from, std::string link, bool fromRoot)
{
    // The empty test stands before link[0] is looked at. A colon anywhere, even behind a '#',
    // counts as a link that leaves the file.
    if (link.empty() || link[0] == '#' || link.find(':') != std::string::npos)
        return {};
    // A leading '#' has returned already, so at least one character is left here and link[0] below
    // is valid. Without a '#', find gives npos and the whole link stays.
    link = link.substr(0, link.find('#'));
    for (char& c : link)
        if (c == '\\')
            c = '/';
    std::vector<std::string> parts;
    // Contents and index entries count from the root, links in a page from the page's own folder:
    // "/HTML_Files/Misc/a.htm" gives "/HTML_Files/Misc/".
    std::string base = fromRoot ? "/" : from.substr(0, from.rfind('/') + 1);
    std::string whole = link[0] == '/' ? link : base + link;
    std::size_t start = 0;
    // Splits at each '/' and resolves the parts as it goes.
    // "/HTML_Files/Misc/../Commit_window.htm" collects HTML_Files and Misc, drops Misc at "..",
    // and ends as "/HTML_Files/Commit_window.htm". The last part sets start to size + 1, which
    // ends the loop.
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        std::string part = whole.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root has nothing to drop and is ignored.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Each part gets its own leading slash, the form in which TopicObjectPath writes paths, so
    // that the two can be compared. With no parts left the result is empty and the caller skips
    // the link.
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path;
}

class HelpFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(itss.Loaded());
        storage = itss.open(BuiltHelpFile().c_str());
        ASSERT_NE(storage, nullptr) << BuiltHelpFile() << ": " << std::strerror(errno);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the storage may
        // still be null here.
        if (storage)
            itss.close(storage);
    }

    ItssLibrary itss;
    ItssStorage* storage = nullptr;
};

TEST_F(HelpFile, HoldsEveryTopicTheProgramAsksForUnderItsOwnTitle)
{
    for (const HelpTopic& topic : programTopics) {
        std::optional<std::string> text = itss.ReadObject(storage, TopicObjectPath(topic.file));
        ASSERT_TRUE(text) << topic.file;
        // The title has to match to the letter, with no blanks or line breaks between the tags and
        // the text.
        EXPECT_NE(text->find(std::string("<title>") + topic.title + "</title>"), std::string::npos)
            << topic.file;
    }
}

TEST_F(HelpFile, EveryLinkPictureAndContentsEntryLeadsToAnObjectOfTheFile)
{
    std::vector<std::string> objects = itss.ObjectPaths(storage);
    std::set<std::string> linked;
    // Group 1 is the address in both patterns. Pages are searched for href and src values in
    // double quotes, site maps for the value of a "Local" parameter.
    const std::regex attribute(R"re((?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    const std::regex local(R"re(<param\s+name="Local"\s+value="([^"]*)")re", std::regex::icase);
    int pages = 0;
    for (const std::string& object : objects) {
        bool page = EndsWith(object, ".htm") || EndsWith(object, ".html");
        bool sitemap = EndsWith(object, ".hhc") || EndsWith(object, ".hhk");
        if (!page && !sitemap)
            continue;
        pages += page;
        std::optional<std::string> text = itss.ReadObject(storage, object);
        ASSERT_TRUE(text) << object;
        // The iterator keeps a pointer to the expression and iterators into the text, so both must
        // outlive the loop below.
        const std::regex& links = page ? attribute : local;
        for (std::sregex_iterator it(text->begin(), text->end(), links), end; it != end; ++it) {
            std::string target = LinkTarget(object, (*it)[1], sitemap);
            if (target.empty())
                continue;
            linked.insert(target);
            // A size of 0 is accepted: an empty object exists, while a missing one gives a
            // negative size.
            EXPECT_GE(itss.size(storage, target.c_str()), 0)
                << object << " links to " << (*it)[1] << ", which is not in the help file";
        }
    }
    // Guards against a listing so short that the loop above would have checked next to nothing.
    EXPECT_GE(pages, static_cast<int>(programTopics.size()));
    EXPECT_TRUE(linked.count("/HTML_Files/Images/sifton.png")) << "topics show a picture";
    for (const HelpTopic& topic : programTopics)
        EXPECT_TRUE(linked.count(TopicObjectPath(topic.file))) << topic.file << " is linked from nowhere";
}

TEST_F(HelpFile, ContentsIndexAndSystemObjectsAreThere)
{
    for (const char* object : {"/Sifton.hhc", "/Sifton.hhk", "/#SYSTEM"})
        EXPECT_GT(itss.size(storage, object), 0) << object;
    EXPECT_EQ(itss.size(storage, "/HTML_Files/No_such_topic.htm"), -1);
    EXPECT_EQ(errno, ENOENT);
    std::string longPath = "/" + std::string(4000, 'x') + ".htm";
    char byte = 0;
    // A path of 4005 characters has to come back as an error, with the one-byte buffer as the only
    // room offered.
    EXPECT_EQ(itss.read(storage, longPath.c_str(), &byte, 0, 1), -1);
}

TEST(HelpStorage, FilesThatAreNotHelpFilesAreRefusedWithTheirReason)
{
    ItssLibrary itss;
    ASSERT_TRUE(itss.Loaded());
    TempDir dir;
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {dir / "missing.chm", ENOENT},
        {dir.Write("text.chm", "This is not a help file, only text.\n"), EINVAL},
        {dir.Write("empty.chm", ""), EINVAL},
        {dir.MakeDir("folder.chm"), EISDIR},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the reason left by the case before cannot pass for this
        // one's.
        errno = 0;
        EXPECT_EQ(itss.open(c.path.c_str()), nullptr) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
}

TEST(HelpStorage, ACutShortHelpFileNeverPassesOffMissingDataAsTopics)
{
    ItssLibrary itss;
    ASSERT_TRUE(itss.Loaded());
    std::string whole = ReadFileBytes(BuiltHelpFile());
    // Keeps the lengths below meaningful: whole.size() - 512 cannot wrap, and a quarter of the
    // file is at least 1024 bytes, more than the fixed 600.
    ASSERT_GT(whole.size(), 4096u);
    ItssStorage* intact = itss.open(BuiltHelpFile().c_str());
    ASSERT_NE(intact, nullptr);
    std::vector<std::string> objects = itss.ObjectPaths(intact);
    TempDir dir;
    for (std::size_t keep : {std::size_t(16), std::size_t(100), std::size_t(600), whole.size() / 4,
                             whole.size() / 2, whole.size() - 512, whole.size() - 1}) {
        std::string path = dir.Write("cut.chm", whole.substr(0, keep));
        ItssStorage* storage = itss.open(path.c_str());
        // Refusing a cut file outright is a good answer too; only a file that opens is examined
        // further.
        if (!storage)
            continue;
        int readable = 0;
        for (const std::string& object : objects) {
            std::optional<std::string> data = itss.ReadObject(storage, object);
            if (data) {
                // Whatever can still be read must equal the intact file's object byte for byte; a
                // shortened or zero-filled object fails here.
                EXPECT_EQ(*data, itss.ReadObject(intact, object)) << object << ", file cut at " << keep;
                readable += object.starts_with("/HTML_Files/");
            }
        }
        EXPECT_EQ(readable, 0) << "the topics and pictures lie in the file's last part; cut at " << keep;
        // Closed before the next round writes another cut.chm under the same name.
        itss.close(storage);
    }
    itss.close(intact);
}

}  // namespace
