/*
 * Builds small directory trees in a temporary folder, walks them with TFileFind and compares the
 * reports with the exact paths expected. The fixture's Walk sets options, specs and start path in
 * the order the finder needs and then calls Find, which hands each entry or message to the
 * Collector through a member callback. Find returns the running count of entries found, and
 * resetting count begins a new period in which files already reported may be reported again. Some
 * tests change the tree or set aborted from inside the callback. ClassifyPath, which sorts a path
 * by what it names, has a test of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <unistd.h>

#include "walk/ClassifyPath.h"
#include "walk/FileFind.h"
#include "MessageRecorder.h"
#include "TempDir.h"
#include "platform/FullPath.h"

namespace fs = std::filesystem;

namespace {

// Keeps its own copy of the path, so it can be compared after the walk is over. When found is
// false, path holds a message text and not a path.
struct Report {
    std::string path;
    std::uint32_t attributes;
    bool found;
};

// The owner of a finder: records what the walk hands over and may act on each report.
struct Collector {
    void OnFileFound(TFindResult* result, std::intptr_t extra)
    {
        reports.push_back({result->path, result->attributes, result->found});
        lastExtra = extra;
        // Runs after the report has been stored, so the function sees a list that already includes
        // it. It receives a reference into the vector and must not clear or extend that vector
        // while using it.
        if (onReport)
            onReport(reports.back());
    }
    std::vector<std::string> Found() const
    {
        std::vector<std::string> paths;
        for (const Report& r : reports)
            if (r.found)
                paths.push_back(r.path);
        return paths;
    }
    // For tests where the order does not matter. A set hides duplicates, so several tests also
    // check the number that Walk returns.
    std::set<std::string> FoundSet() const
    {
        // The vector needs a name because both iterators must come from the same object; two calls
        // of Found() would give two.
        auto paths = Found();
        return {paths.begin(), paths.end()};
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const Report& r : reports)
            if (!r.found)
                texts.push_back(r.path);
        return texts;
    }

    std::vector<Report> reports;
    std::function<void(const Report&)> onReport;
    std::intptr_t lastExtra = 0;
};

// A finder whose callback is the collector's member function.
struct FinderTest : ::testing::Test {
    // The finder keeps a pointer to the collector. The collector is declared before the finder, so
    // it is built first and destroyed last.
    FinderTest() : finder(MemberFindCallback<&Collector::OnFileFound>, &collector) {}

    // Sets the start path and specs and walks, as the search run does.
    int Walk(const std::string& start, const char* specList, unsigned options)
    {
        collector.reports.clear();
        // Begins a new counting period; without it, files reported by an earlier walk would be
        // left out of this one.
        finder.count = 0;
        // Overwrites all options, so it has to come before SetStartPath, which sets SingleFile
        // when the path names a file.
        finder.options = options;
        // Comes before SetStartPath too, because a start path with wildcards replaces the specs.
        finder.SetFileSpecs(specList, true);
        if (!finder.SetStartPath(start.c_str()))
            return -1;
        // The null arguments and KeepOptions leave everything set above in force.
        return finder.Find(nullptr, nullptr, nullptr, nullptr, KeepOptions, 0);
    }

    // Throws when the path does not exist, so call it for entries that are already on disk.
    std::string Real(const std::string& path) const { return fs::canonical(path).string(); }

    MessageRecorder boxes;
    TempDir temp;
    Collector collector;
    TFileFind finder;
};

TEST_F(FinderTest, SpecListsAreCutAtSemicolonsWithoutEmptyOrBlankSpecs)
{
    const struct {
        const char* list;
        // Blanks are dropped in front of a spec but kept behind it: "*.c ;\tx" gives "*.c " with
        // its blank, and "x".
        std::vector<std::string> specs;
    } cases[] = {
        {"*.cpp; *.h;", {"*.cpp", "*.h"}},
        {"*.c ;\tx", {"*.c ", "x"}},
        {";;", {}},
        {";", {}},
        {"   ", {}},
        {" ; \t;", {}},
    };
    for (const auto& c : cases) {
        char** result = finder.SetFileSpecs(c.list, true);
        std::vector<std::string> specs;
        // The list ends with a null pointer, and an empty list is itself null; the loop copes with
        // both.
        for (char** s = result; s && *s; ++s)
            specs.push_back(*s);
        EXPECT_EQ(specs, c.specs) << "'" << c.list << "'";
        EXPECT_EQ(result == nullptr, c.specs.empty()) << "'" << c.list << "'";
    }

    // An empty list changes nothing unless the specs are to be cleared.
    finder.SetFileSpecs("*.txt", true);
    // Returning null does not mean that the specs are gone: with false as second argument the old
    // ones stay. The size of 2 below is one spec plus the closing null pointer.
    EXPECT_EQ(finder.SetFileSpecs("", false), nullptr);
    ASSERT_EQ(finder.specs.size(), 2u);
    EXPECT_STREQ(finder.specs[0], "*.txt");
    finder.SetFileSpecs("", true);
    EXPECT_TRUE(finder.specs.empty());
}

TEST_F(FinderTest, WithoutSpecsFindRefusesUnlessDirectoriesAreWanted)
{
    temp.Write("a.txt", "x");
    temp.MakeDir("d");
    for (const char* list : {"", ";;", "  "}) {
        // A walk with no specs is refused by the return value alone, without a report or a message
        // box.
        EXPECT_EQ(Walk(temp.Path(), list, 0), -1) << "'" << list << "'";
        EXPECT_TRUE(collector.reports.empty());
    }
    EXPECT_EQ(boxes.Count(), 0u);

    // DirsOnly does without specs. The file a.txt is passed over and the one directory is counted.
    EXPECT_EQ(Walk(temp.Path(), "", DirsOnly), 1);
    EXPECT_EQ(collector.Found(), std::vector<std::string>{Real(temp / "d")});
    EXPECT_EQ(collector.reports[0].attributes, unsigned(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(FinderTest, ReportsTheStartDirectorySpecAfterSpecThenEachSubdirectoryDepthFirst)
{
    std::string root = Real(temp.Path());
    for (const char* name : {"r1.txt", "r2.log", "r3.txt", "a/a1.txt", "a/aa/aa1.log", "a/aa/aaa/x.txt", "b/b1.txt"})
        temp.Write(name, "x");

    EXPECT_EQ(Walk(root, "*.txt;*.log", Recurse), 7);
    auto paths = collector.Found();
    // Must stop the test on failure, since the iterators below assume more than three paths.
    ASSERT_EQ(paths.size(), 7u);
    // The start directory first, all .txt before the .log.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.begin() + 2),
              (std::set<std::string>{root + "/r1.txt", root + "/r3.txt"}));
    EXPECT_EQ(paths[2], root + "/r2.log");
    // Then the sub-directories in name order, each whole before the next.
    std::vector<std::string> rest(paths.begin() + 3, paths.end());
    EXPECT_EQ(rest, (std::vector<std::string>{root + "/a/a1.txt", root + "/a/aa/aa1.log", root + "/a/aa/aaa/x.txt",
                                              root + "/b/b1.txt"}));
    EXPECT_TRUE(collector.Messages().empty());

    // The start path is what it was, so the next walk covers the same tree: in the same counting
    // period it has nothing new to report, after the owner's reset it reports everything again.
    EXPECT_EQ(finder.startPath, root + "/");
    // The result is the running count: seven from the walk before and nothing new. After the reset
    // the same seven arrive once more, which makes 7 + 7 = 14 reports.
    EXPECT_EQ(finder.Find(), 7);
    EXPECT_EQ(collector.Found().size(), 7u);
    finder.count = 0;
    EXPECT_EQ(finder.Find(), 7);
    EXPECT_EQ(collector.Found().size(), 14u);
}

TEST_F(FinderTest, EachFolderIsWalkedInNameOrderWithoutRegardToCase)
{
    std::string root = Real(temp.Path());
    // Created in an order no listing would hand out by itself.
    const std::vector<std::string> sorted = {"a.txt",  "B.txt",     "b_2.txt",       "c.TXT", "D",
                                             "ee.txt", "ee_.txt",   "\xC3\xA9t\xC3\xA9.txt", "\xC3\x89z.txt"};
    // Since 5 and 9 have no common factor, the index meets each name exactly once, in the order 3,
    // 8, 4, 0, 5, 1, 6, 2, 7.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        temp.Write("d/" + sorted[(i * 5 + 3) % sorted.size()], "x");
    temp.Write("Zsub/1.txt", "x");
    temp.Write("asub/1.txt", "x");
    temp.Write("_sub/1.txt", "x");
    temp.Write("0.txt", "x");

    EXPECT_EQ(Walk(root + "/d", "*", 0), int(sorted.size()));
    std::vector<std::string> expected;
    for (const std::string& name : sorted)
        expected.push_back(root + "/d/" + name);
    // Case is ignored beyond ASCII too. By bytes, É (C3 89) would sort before é (C3 A9); with case
    // ignored the first letters are equal and t comes before z.
    EXPECT_EQ(collector.Found(), expected);

    // Sub-folders come in the same order: letters before '_', case ignored.
    Walk(root, "1.txt;0.txt", Recurse);
    // Specs are worked through per directory, so 0.txt of the root comes first although it is the
    // second spec. The underscore lies between the upper-case and lower-case letters in ASCII, so
    // the order here is that of names compared in upper case.
    EXPECT_EQ(collector.Found(), (std::vector<std::string>{root + "/0.txt", root + "/asub/1.txt",
                                                           root + "/Zsub/1.txt", root + "/_sub/1.txt"}));
}

TEST_F(FinderTest, AFileReachedByAnEarlierStartPathOfTheRunIsNotReportedAgain)
{
    std::string root = Real(temp.Path());
    temp.Write("src/a.c", "x");
    temp.Write("src/sub/b.c", "x");
    temp.Write("other/c.c", "x");
    // Two further names for files under src, one by symbolic and one by hard link, so that
    // recognising a file by its path alone would not be enough.
    fs::create_symlink(root + "/src/a.c", root + "/other/link.c");
    fs::create_hard_link(root + "/src/sub/b.c", root + "/other/hard.c");

    // As the search run walks its start list: one reset of count, one Find per start path.
    const struct {
        std::vector<std::string> starts;
        unsigned options;
        // Expected over all start paths together. With src first, both links in other lead to
        // files already reported, so just c.c is new. With other first, its three names are all
        // reported and src adds nothing.
        std::vector<std::string> found;
    } cases[] = {
        {{"src", "src/a.c"}, 0, {"src/a.c"}},
        {{"src/a.c", "src"}, 0, {"src/a.c"}},
        {{"src", "src/"}, Recurse, {"src/a.c", "src/sub/b.c"}},
        {{"src/sub", "src"}, Recurse, {"src/sub/b.c", "src/a.c"}},
        {{"src", "other"}, Recurse, {"src/a.c", "src/sub/b.c", "other/c.c"}},
        // Within one walk a link is a name of its own, as before.
        {{"other", "src"}, Recurse, {"other/c.c", "other/hard.c", "other/link.c"}},
    };
    // The last walk may also be told that no walk follows, so that it remembers nothing new;
    // the search run also takes regular files as the listing tells them.
    for (bool lastRemembers : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.starts) + (lastRemembers ? "" : ", last walk told"));
            collector.reports.clear();
            // Reset once per case and not per start path; a reset inside the loop below would make
            // the finder forget the earlier walks.
            finder.count = 0;
            finder.options = c.options;
            finder.listingSuffices = !lastRemembers;
            finder.SetFileSpecs("*.c", true);
            for (std::size_t i = 0; i < c.starts.size(); ++i) {
                // In the second round this turns false for the last start path: with two paths, 0
                // + 1 < 2 holds and 1 + 1 < 2 does not. The reports must be the same either way.
                finder.laterWalksFollow = lastRemembers || i + 1 < c.starts.size();
                ASSERT_NE(finder.SetStartPath((root + "/" + c.starts[i]).c_str()), nullptr);
                finder.Find();
            }
            std::vector<std::string> expected;
            for (const std::string& path : c.found)
                expected.push_back(root + "/" + path);
            EXPECT_EQ(collector.Found(), expected);
            // The results of the single Find calls are ignored because count adds up over the
            // walks.
            EXPECT_EQ(finder.count, int(expected.size()));
        }
}

TEST_F(FinderTest, DotDirectoriesAreNeverEnteredAndHiddenFilesNeedIncludeHidden)
{
    std::string root = Real(temp.Path());
    for (const char* name : {"seen.txt", ".dotfile.txt", ".git/config.txt", ".hidden/h.txt", "sub/.inner.txt"})
        temp.Write(name, "x");

    Walk(root, "*.txt", Recurse);
    EXPECT_EQ(collector.FoundSet(), std::set<std::string>{root + "/seen.txt"});

    // IncludeHidden brings in .dotfile.txt and sub/.inner.txt. The directories .git and .hidden
    // are still neither entered nor reported, even with AlsoDirs.
    Walk(root, "*", Recurse | IncludeHidden | AlsoDirs);
    EXPECT_EQ(collector.FoundSet(),
              (std::set<std::string>{root + "/seen.txt", root + "/.dotfile.txt", root + "/sub", root + "/sub/.inner.txt"}));
    for (const Report& r : collector.reports) {
        // The set compared above already proves that this path is among the reports, so the check
        // inside does run.
        if (r.path == root + "/.dotfile.txt") {
            EXPECT_EQ(r.attributes, unsigned(FILE_ATTRIBUTE_HIDDEN));
        }
    }
}

TEST_F(FinderTest, ReadOnlyFilesAreMarkedAndSkippedOnRequest)
{
    std::string root = Real(temp.Path());
    temp.Write("rw.txt", "x");
    // Write returns the full path of the new file, which then loses the write permission of owner,
    // group and others.
    fs::permissions(temp.Write("ro.txt", "x"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    Walk(root, "*.txt", 0);
    ASSERT_EQ(collector.reports.size(), 2u);
    // The whole attribute value is compared: a read-only file has that mark alone, and NORMAL
    // appears where no other mark applies.
    for (const Report& r : collector.reports)
        EXPECT_EQ(r.attributes, r.path == root + "/ro.txt" ? unsigned(FILE_ATTRIBUTE_READONLY)
                                                           : unsigned(FILE_ATTRIBUTE_NORMAL));

    Walk(root, "*.txt", SkipReadOnly);
    EXPECT_EQ(collector.Found(), std::vector<std::string>{root + "/rw.txt"});
}

TEST_F(FinderTest, LinksToFilesAreFoundAndLinksToDirectoriesNeverEntered)
{
    std::string root = Real(temp.Path());
    temp.Write("sub/real.txt", "x");
    fs::create_symlink(root + "/sub/real.txt", root + "/sub/link.txt");
    // A walk that followed this link would come back to the root again and again.
    fs::create_directory_symlink(root, root + "/sub/loop");     // back to the top: a cycle
    fs::create_directory_symlink(root + "/sub", root + "/alias"); // a second way into sub

    // The link to a file counts like a file, and the links to directories add nothing; entering
    // alias would have raised the count with second names for the same files.
    EXPECT_EQ(Walk(root, "*", Recurse), 2);
    EXPECT_EQ(collector.FoundSet(), (std::set<std::string>{root + "/sub/real.txt", root + "/sub/link.txt"}));

    // With AlsoDirs the directory links are reported as entries of their own, though still not
    // entered.
    Walk(root, "*", Recurse | AlsoDirs);
    std::set<std::string> expected = {root + "/sub", root + "/alias", root + "/sub/real.txt", root + "/sub/link.txt",
                                      root + "/sub/loop"};
    EXPECT_EQ(collector.FoundSet(), expected);
    for (const Report& r : collector.reports) {
        if (r.path == root + "/sub/loop") {
            EXPECT_EQ(r.attributes, unsigned(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        }
    }
}

TEST_F(FinderTest, NamesWithOddCharactersAreReportedExactly)
{
    std::string root = Real(temp.Path());
    // One name is not valid UTF-8, so paths have to pass through as plain bytes, without
    // conversion.
    std::vector<std::string> names = {"with blank.txt", "quo\"te's.txt", "semi;colon.txt", "caf\xC3\xA9.txt",
                                      "\xE9t\xE9.txt", "new\nline.txt", " lead and trail .txt"};
    std::set<std::string> expected;
    for (const std::string& name : names) {
        temp.Write("d;ir \"x\"/" + name, "x");
        expected.insert(root + "/d;ir \"x\"/" + name);
    }
    // The name with a semicolon can be reached through the wildcard, whereas a spec list would be
    // cut at that character.
    EXPECT_EQ(Walk(root, "*.txt", Recurse), int(names.size()));
    EXPECT_EQ(collector.FoundSet(), expected);

    // A start path with the same characters, and a spec that holds a semicolon-free odd name.
    EXPECT_EQ(Walk(root + "/d;ir \"x\"", "new\nline.txt", 0), 1);
    EXPECT_EQ(collector.Found(), std::vector<std::string>{root + "/d;ir \"x\"/new\nline.txt"});
}

TEST_F(FinderTest, PathsOfFourThousandBytesWork)
{
    std::string root = Real(temp.Path());
    std::string deep = root;
    while (deep.size() < 3900)
        deep += "/" + std::string(150, 'd');
    std::string file = deep + "/" + std::string(3999 - deep.size() - 1, 'f');
    // With its closing zero the path takes 4000 bytes, just under the 4096 that Linux allows for a
    // path.
    ASSERT_EQ(file.size(), 3999u);
    fs::create_directories(deep);
    // Write takes names relative to the temporary directory, so the root and the slash after it
    // are cut off.
    temp.Write(file.substr(root.size() + 1), "x");

    EXPECT_EQ(Walk(root, "f*", Recurse), 1);
    EXPECT_EQ(collector.Found(), std::vector<std::string>{file});
    EXPECT_EQ(Walk(deep, "*", 0), 1);
    // A start path that names a file is reported whatever the specs say, so "*.none" does not keep
    // it out.
    EXPECT_EQ(Walk(file, "*.none", Recurse), 1);
    EXPECT_EQ(collector.Found(), std::vector<std::string>{file});
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FinderTest, StartPathsBecomeFullPathsWithoutATrailingSeparatorProblem)
{
    std::string previous;
    // The working directory belongs to the whole process. It is saved here and restored at the
    // end, so later tests do not run inside a directory that has been removed.
    ASSERT_TRUE(CurrentDirectory(previous));
    std::string root = Real(temp.Path());
    temp.MakeDir("src/lib");
    fs::create_directory_symlink(root + "/src/lib", root + "/lnk");
    ASSERT_EQ(chdir(root.c_str()), 0);

    const struct {
        std::string typed;
        // Ends in exactly one slash however the path was typed. Backslashes count as separators,
        // dots are resolved against the working directory, and the root stays a single slash.
        std::string start;
    } cases[] = {
        {"src", root + "/src/"},
        {"src/", root + "/src/"},
        {"src\\lib\\", root + "/src/lib/"},
        {"./src/../src/./lib", root + "/src/lib/"},
        {"lnk/..", root + "/"},  // by the text: the link's name goes, not the target's parent
        {"/", "/"},
        {root + "/src//", root + "/src/"},
    };
    for (const auto& c : cases) {
        const char* start = finder.SetStartPath(c.typed.c_str());
        ASSERT_NE(start, nullptr) << c.typed;
        EXPECT_EQ(std::string(start), c.start) << "typed '" << c.typed << "'";
        // The length includes the closing slash, so it is 1 for the root.
        EXPECT_EQ(finder.dirLength, int(c.start.size()));
        EXPECT_EQ(finder.options & SingleFile, 0u);
    }
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FinderTest, AWildcardStartPathReplacesTheSpecsForThisAndLaterWalks)
{
    std::string root = Real(temp.Path());
    for (const char* name : {"a.txt", "b.TXT", "c.log", "sub/d.txt"})
        temp.Write(name, "x");

    finder.SetFileSpecs("*.log", true);
    ASSERT_NE(finder.SetStartPath((root + "/*.txt").c_str()), nullptr);
    // The wildcard part is cut off and becomes the spec; the start path keeps just the directory.
    EXPECT_EQ(finder.startPath, root + "/");
    // Specs match without regard to case, so b.TXT counts for "*.txt", and the earlier "*.log" no
    // longer applies.
    EXPECT_EQ(finder.Find(), 2);
    EXPECT_EQ(collector.FoundSet(), (std::set<std::string>{root + "/a.txt", root + "/b.TXT"}));

    collector.reports.clear();
    finder.SetStartPath((root + "/sub").c_str());
    finder.Find();
    // Were the old specs back in force, nothing would be found here, because sub holds no .log
    // file.
    EXPECT_EQ(collector.Found(), std::vector<std::string>{root + "/sub/d.txt"});

    // Find takes a wildcard path even when no spec was set before.
    TFileFind fresh(MemberFindCallback<&Collector::OnFileFound>, &collector);
    collector.reports.clear();
    EXPECT_EQ(fresh.Find((root + "/*.log").c_str()), 1);
    EXPECT_EQ(collector.Found(), std::vector<std::string>{root + "/c.log"});
}

TEST_F(FinderTest, AFileAsStartPathReportsExactlyThatFileAndNeverDescends)
{
    std::string root = Real(temp.Path());
    temp.Write("sub/x.txt", "x");
    // Differs from x.txt in case alone. A spec would match both, so one report shows that a file
    // start path is compared exactly.
    temp.Write("sub/X.TXT", "x");
    temp.Write("sub/deeper/x.txt", "x");
    temp.Write(".profile", "x");

    EXPECT_EQ(Walk(root + "/sub/x.txt", "*.log;*.txt", Recurse), 1);
    EXPECT_EQ(collector.Found(), std::vector<std::string>{root + "/sub/x.txt"});
    EXPECT_NE(finder.options & SingleFile, 0u);
    // No part of the path counts as the start directory when a single file was given.
    EXPECT_EQ(finder.dirLength, 0);

    // Options handed to Find do not undo what the start path decided.
    collector.reports.clear();
    // The file has been reported once, so without the reset the second walk would have nothing new
    // to hand over.
    finder.count = 0;
    // Recurse replaces the options here, yet the single-file state must survive, or
    // sub/deeper/x.txt would be reported as well.
    EXPECT_EQ(finder.Find(nullptr, nullptr, nullptr, nullptr, Recurse), 1);
    EXPECT_EQ(collector.Found(), std::vector<std::string>{root + "/sub/x.txt"});

    EXPECT_EQ(Walk(root + "/.profile", "*", 0), 0);  // hidden, and hidden files were not asked for
    EXPECT_EQ(Walk(root + "/.profile", "*", IncludeHidden), 1);
}

TEST_F(FinderTest, UniqueNamesReportsANameMatchedByTwoSpecsOnce)
{
    temp.Write("a.cpp", "x");
    temp.Write("b.c", "x");
    // a.cpp matches both specs and b.c just the second, which makes three reports. With
    // uniqueNames set, the repeated a.cpp is dropped and two remain.
    EXPECT_EQ(Walk(temp.Path(), "*.cpp;*.c*", 0), 3);
    finder.uniqueNames = true;
    EXPECT_EQ(Walk(temp.Path(), "*.cpp;*.c*", 0), 2);
}

TEST_F(FinderTest, ASpecThatMatchesNothingGivesAMessageOnRequest)
{
    std::string root = Real(temp.Path());
    temp.Write("a.txt", "x");
    // The message is reported but not counted, so the result is 1 while there are two reports. It
    // arrives when its spec has been worked through, ahead of the file that the second spec finds.
    EXPECT_EQ(Walk(root, "*.zzz;*.txt", ReportNoMatch), 1);
    ASSERT_EQ(collector.reports.size(), 2u);
    EXPECT_FALSE(collector.reports[0].found);
    EXPECT_EQ(collector.reports[0].attributes, 0u);
    EXPECT_EQ(collector.reports[0].path, "******** No files matching " + root + "/*.zzz");
    EXPECT_EQ(collector.reports[1].path, root + "/a.txt");

    EXPECT_EQ(Walk(root, "*.zzz;*.yyy", 0), 0);
    EXPECT_TRUE(collector.reports.empty());

    // Afterwards the start path is the directory again, not the directory and the last spec
    // (which, set again, would take the place of both specs).
    EXPECT_EQ(std::string(finder.SetStartPath(nullptr)), root + "/");
    // Two specs and the closing null pointer, so neither spec was lost.
    ASSERT_EQ(finder.specs.size(), 3u);
}

TEST_F(FinderTest, AStartPathThatDoesNotExistIsNamedAsTypedAndTheFinderGoesOn)
{
    std::string root = Real(temp.Path());
    temp.Write("a.txt", "x");
    // Covers a missing directory, backslashes, a missing directory in front of a wildcard, a
    // wildcard that is not in the last part, and a path that goes on below a file. The message
    // must repeat the typed text unchanged, backslashes included.
    for (std::string typed : {std::string("no/such dir"), std::string("..\\nope"), root + "/missing/*.txt",
                              root + "/*/a.txt", root + "/a.txt/x"}) {
        boxes.Clear();
        EXPECT_EQ(finder.SetStartPath(typed.c_str()), nullptr);
        ASSERT_EQ(boxes.Count(), 1u) << typed;
        EXPECT_EQ(boxes.messages[0].text, "The file-finder object could not find the path \"" + typed + "\"");
        EXPECT_EQ(boxes.messages[0].caption, "Sifton");
        EXPECT_EQ(finder.Find(), -1);  // the refused path is not replaced by another one
    }
    // A name of 1000 bytes is longer than Linux file systems accept, and the message must still
    // carry it in full.
    std::string longTyped = root + "/" + std::string(1000, 'q');
    boxes.Clear();
    EXPECT_EQ(finder.Find(longTyped.c_str(), "*"), -1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "The file-finder object could not find the path \"" + longTyped + "\"");

    // After all these refusals a valid start path makes the same finder usable again.
    EXPECT_EQ(Walk(root, "*", 0), 1);
}

TEST_F(FinderTest, WithoutACallbackFindSaysSo)
{
    // The start path and the spec are valid, so the missing callback is the one reason left for
    // the refusal.
    TFileFind bare(nullptr, nullptr, 0, temp.Path().c_str(), "*");
    EXPECT_EQ(bare.Find(), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No processing function pointer passed to TFileFind object"});
}

TEST_F(FinderTest, SettingAbortedInTheCallbackEndsTheWalkAfterThatEntry)
{
    for (const char* name : {"1.txt", "2.txt", "3.txt", "s/4.txt", "s/5.txt"})
        temp.Write(name, "x");
    // The report is stored before this runs, so the condition holds at the second report. Walk
    // empties the list, which makes it hold at the second report of the next walk too.
    collector.onReport = [&](const Report&) {
        if (collector.reports.size() == 2)
            finder.aborted = true;
    };
    EXPECT_EQ(Walk(temp.Path(), "*.txt", Recurse), 2);
    EXPECT_EQ(collector.reports.size(), 2u);
    EXPECT_EQ(boxes.Count(), 0u);

    // Ends at the same place; ShowAbort merely adds the message box.
    EXPECT_EQ(Walk(temp.Path(), "*.txt", Recurse | ShowAbort), 2);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"User aborted search!"});

    // The next walk starts afresh.
    collector.onReport = nullptr;
    // The test does not reset aborted itself, so Find has to clear it when it starts.
    EXPECT_EQ(Walk(temp.Path(), "*.txt", Recurse), 5);
}

TEST_F(FinderTest, ExtraAndTheCallbackCanBeReplacedByFind)
{
    temp.Write("a.txt", "x");
    Collector other;
    finder.SetStartPath(temp.Path().c_str());
    // Replaces the callback together with its owner, which must belong together: the owner pointer
    // is what the member function is called on.
    EXPECT_EQ(finder.Find(nullptr, "*.txt", MemberFindCallback<&Collector::OnFileFound>, &other, 0, 42), 1);
    EXPECT_EQ(other.lastExtra, 42);
    EXPECT_TRUE(collector.reports.empty());
    temp.Write("b.txt", "x");
    // The file a.txt was reported before and is skipped, so the count goes from 1 to 2 and the new
    // owner holds two reports in all.
    EXPECT_EQ(finder.Find(), 2);  // same callback, same extra, count goes on
    EXPECT_EQ(other.reports.size(), 2u);
    EXPECT_EQ(other.lastExtra, 42);
}

TEST_F(FinderTest, DirectoriesThatVanishOrCannotBeReadAreReportedAndTheWalkGoesOn)
{
    std::string root = Real(temp.Path());
    for (const char* name : {"d1/f.txt", "d2/f.txt", "d3/f.txt", "top1.txt", "top2.txt", "top3.txt"})
        temp.Write(name, "x");

    // The first file found deletes the other files of its directory; the first file found in
    // a sub-directory deletes the other sub-directories, which have been listed but not entered.
    bool filesGone = false, directoriesGone = false;
    collector.onReport = [&](const Report& r) {
        // For a message, path is a text, and taking a directory from it would spoil the steps
        // below.
        if (!r.found)
            return;
        std::string directory = r.path.substr(0, r.path.rfind('/'));
        if (!filesGone) {
            filesGone = true;
            for (const char* name : {"/top1.txt", "/top2.txt", "/top3.txt"})
                if (root + name != r.path)
                    fs::remove(root + name);
        } else if (directory != root && !directoriesGone) {
            directoriesGone = true;
            for (const char* name : {"/d1", "/d2", "/d3"})
                if (root + name != directory)
                    fs::remove_all(root + name);
        }
    };
    // One file from the root and one from the surviving sub-directory. The deleted top files were
    // already listed, yet they must be dropped in silence, while the two deleted directories each
    // give a message.
    EXPECT_EQ(Walk(root, "*.txt", Recurse), 2);
    auto messages = collector.Messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& m : messages) {
        EXPECT_EQ(m.rfind("******** Could not read the directory " + root + "/d", 0), 0u) << m;
        EXPECT_NE(m.find("/  ***Problem: No such file or directory"), std::string::npos) << m;
    }

    // The start directory itself gone between setting it and walking it.
    collector.onReport = nullptr;
    std::string doomed = temp.MakeDir("doomed");
    collector.reports.clear();
    ASSERT_NE(finder.SetStartPath(doomed.c_str()), nullptr);
    fs::remove(doomed);
    // The count was not reset after the walk above, so 2 is that old count with nothing added. The
    // null path keeps the start path that was set before the directory went away.
    EXPECT_EQ(finder.Find(nullptr, "*", nullptr, nullptr, Recurse), 2);
    ASSERT_EQ(collector.Messages().size(), 1u);
    // The directory is gone and cannot be resolved any more, so the expected text is put together
    // from its parent.
    EXPECT_EQ(collector.Messages()[0],
              "******** Could not read the directory " + Real(root) + "/doomed/  ***Problem: No such file or directory");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FinderTest, ADirectoryWithoutReadPermissionIsReported)
{
    // Permissions do not stop the superuser from reading a directory, so the expected message
    // would not come.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every directory; the vanished-directory test covers the message";
    std::string root = Real(temp.Path());
    temp.Write("locked/secret.txt", "x");
    temp.Write("open/seen.txt", "x");
    fs::permissions(root + "/locked", fs::perms::none);
    // The unreadable directory costs its own contents and no more; the walk goes on to its
    // neighbour.
    EXPECT_EQ(Walk(root, "*.txt", Recurse), 1);
    EXPECT_EQ(collector.Found(), std::vector<std::string>{root + "/open/seen.txt"});
    EXPECT_EQ(collector.Messages(), std::vector<std::string>{"******** Could not read the directory " + root +
                                                             "/locked/  ***Problem: Permission denied"});
}

TEST(ClassifyPath, TellsNothingDirectoryFileAndWildcardApart)
{
    TempDir temp;
    std::string file = temp.Write("f", "x");
    EXPECT_EQ(ClassifyPath(nullptr), 0);
    EXPECT_EQ(ClassifyPath(""), 0);
    EXPECT_EQ(ClassifyPath((temp / "none").c_str()), 0);
    EXPECT_EQ(ClassifyPath(temp.Path().c_str()), 1);
    EXPECT_EQ(ClassifyPath(file.c_str()), 2);
    // Wildcards are recognised from the text alone: the directory "none" does not exist, and the
    // answer is still 3 instead of 0.
    EXPECT_EQ(ClassifyPath((temp / "none/*.c").c_str()), 3);
    EXPECT_EQ(ClassifyPath("a?"), 3);
}

}  // namespace

namespace {

// A spec without wildcards names one entry and lists nothing; the sub-directories are then
// listed on their own. With wildcards the one listing serves both.
TEST_F(FinderTest, SubdirectoriesAreWalkedWhetherOrNotTheSpecsListedThem)
{
    std::string root = Real(temp.Path());
    // The directory c has no match of its own but leads to c/d, so a directory must be passed
    // through even when the spec finds nothing in it.
    for (const char* name : {"Makefile", "a/Makefile", "a/b/Makefile", "c/other.txt", "c/d/Makefile"})
        temp.Write(name, "x");
    std::set<std::string> all = {root + "/Makefile", root + "/a/Makefile", root + "/a/b/Makefile",
                                 root + "/c/d/Makefile"};
    EXPECT_EQ(Walk(root, "Makefile", Recurse), 4);
    EXPECT_EQ(collector.FoundSet(), all);
    EXPECT_EQ(Walk(root, "Make*;*.none", Recurse), 4);
    EXPECT_EQ(collector.FoundSet(), all);
    // Here the listing made for the first spec finds no file, and the second spec needs none; the
    // sub-directories must still be walked once each, which the count of 4 confirms.
    EXPECT_EQ(Walk(root, "*.none;Makefile", Recurse), 4);
    EXPECT_EQ(collector.FoundSet(), all);
}

}  // namespace
