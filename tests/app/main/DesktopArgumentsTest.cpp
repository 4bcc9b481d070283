// The menu entry's files and folders ("file://" addresses) become the start paths.
#include <gtest/gtest.h>

#include "main/DesktopArguments.h"

namespace {

TEST(DesktopArguments, AddressesBecomeOneStartPathSwitch)
{
    using Arguments = std::vector<std::string>;
    const struct Case {
        const char* name;
        Arguments given, expected;
    } cases[] = {
        {"started from the menu alone", {}, {}},
        {"a folder", {"file:///home/ann/src"}, {"-P", "/home/ann/src"}},
        {"escaped characters", {"file:///home/ann/my%20notes/a%23b.txt"}, {"-P", "/home/ann/my notes/a#b.txt"}},
        {"several, with switches kept around them",
         {"-S", "needle", "file:///a", "file:///b/c", "-X"},
         {"-S", "needle", "-P", "/a;/b/c", "-X"}},
        {"switches alone are left as they are", {"-P", "/x", "-O", "C"}, {"-P", "/x", "-O", "C"}},
        {"an address of another host is not a local path", {"file://elsewhere/x"}, {"file://elsewhere/x"}},
        {"not an address", {"notes.txt"}, {"notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithDesktopStartPaths(c.given), c.expected);
    }
}

}  // namespace
