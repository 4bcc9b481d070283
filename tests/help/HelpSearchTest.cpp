// Full-text search over the build's help file through ITIRCL.DLL, loaded as the viewer loads it.

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HelpTopics.h"
#include "ItssLibrary.h"
#include "itircl/ItirclApi.h"

namespace {

struct Found {
    std::string path;
    std::string title;
};

// Each test loads the library and opens the index anew. The functions are reached through dlsym;
// the header supplies only their types, by decltype, so the test program need not link against the
// library.
class HelpSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen((std::string(SIFTON_BUILD_DIR) + "/ITIRCL.DLL").c_str(), RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        open = reinterpret_cast<decltype(&ItirclOpen)>(dlsym(library, "ItirclOpen"));
        close = reinterpret_cast<decltype(&ItirclClose)>(dlsym(library, "ItirclClose"));
        search = reinterpret_cast<decltype(&ItirclSearch)>(dlsym(library, "ItirclSearch"));
        ASSERT_TRUE(open && close && search);
        index = open(BuiltHelpFile().c_str());
        ASSERT_NE(index, nullptr);
    }
    void TearDown() override
    {
        // The index goes first, because the function that closes it is part of the library
        // unloaded next.
        if (index)
            close(index);
        if (library)
            dlclose(library);
    }

    // Runs a query and collects the topics in the order in which the library reports them.
    std::vector<Found> Search(const char* query)
    {
        std::vector<Found> found;
        int count = search(
            index, query,
            [](const char* path, const char* title, void* context) {
                static_cast<std::vector<Found>*>(context)->push_back({path, title});
            },
            &found);
        // The count returned must agree with the calls made; an error result of -1 fails here as
        // well.
        EXPECT_EQ(count, static_cast<int>(found.size()));
        return found;
    }

    void* library = nullptr;
    decltype(&ItirclOpen) open = nullptr;
    decltype(&ItirclClose) close = nullptr;
    decltype(&ItirclSearch) search = nullptr;
    ItirclIndex* index = nullptr;
};

TEST_F(HelpSearch, AWordOfOneTopicOnlyFindsThatTopic)
{
    // The word must stay in one topic for this test to mean anything: count the topics that
    // hold it, reading them through the storage library.
    ItssLibrary itss;
    ItssStorage* storage = itss.open(BuiltHelpFile().c_str());
    ASSERT_NE(storage, nullptr);
    int holding = 0;
    for (const std::string& object : itss.ObjectPaths(storage)) {
        std::string text = itss.ReadObject(storage, object).value_or("");
        // Taken as unsigned char because std::tolower is undefined for negative values, which
        // bytes above 127 would be where char is signed.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        // Searches the raw page, tags included, and also counts longer words that contain this
        // one, so it can count more topics than hold the word itself, not fewer.
        holding += object.ends_with(".htm") && text.find("telephone") != std::string::npos;
    }
    itss.close(storage);
    ASSERT_EQ(holding, 1);

    // The capital letter shows that a query's case does not matter.
    std::vector<Found> found = Search("Telephone");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, "/HTML_Files/Misc/Customer_Support.htm");
    EXPECT_EQ(found[0].title, "Customer Support");
}

TEST_F(HelpSearch, EveryWordMustBeInATopicAndTheBestTopicComesFirst)
{
    // The double blank must not count as an empty word that no topic could hold.
    std::vector<Found> both = Search("backup  commit");
    ASSERT_FALSE(both.empty());
    EXPECT_EQ(both[0].path, "/HTML_Files/Commit_window.htm");
    for (const Found& f : both)
        EXPECT_NE(f.path, "/HTML_Files/Configure_output_list_window.htm");

    // A word with '*' stands for every word that begins so. "regul*" alone finds topics, as shown
    // below, so the empty result comes from the other word: one missing word rules a topic out.
    std::vector<Found> prefix = Search("backreferenc* regul*");
    EXPECT_TRUE(prefix.empty()) << "no topic speaks of back-references";
    std::vector<Found> regular = Search("regul*");
    ASSERT_FALSE(regular.empty());
    EXPECT_EQ(regular[0].path, "/HTML_Files/Misc/Regular_expressions.htm");
}

TEST_F(HelpSearch, TagsStyleSheetsAndEmptyQueriesFindNothing)
{
    EXPECT_TRUE(Search("stylesheet").empty()) << "words inside tags are not text";
    // No word is left in this query, so nothing is reported and no callback is needed. The answer
    // is 0, as for a null query, while a missing index gives -1.
    EXPECT_EQ(search(index, "  * ; ", nullptr, nullptr), 0);
    EXPECT_EQ(search(index, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(search(nullptr, "commit", nullptr, nullptr), -1);
}

TEST_F(HelpSearch, AHelpFileThatIsNotThereHasNoIndex)
{
    errno = 0;
    EXPECT_EQ(open("/nonexistent/Sifton.chm"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
