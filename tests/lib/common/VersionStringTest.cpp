// Version-block strings read through a module's handle, from real modules of the build: one
// with a long version string, one without a block, and the shell library.
#include "common/VersionString.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ExportedSymbols.h"
#include "platform/VersionBlock.h"

namespace {

const std::string kBuild = SIFTON_BUILD_DIR;

// Holds a module of the build open for one scope. A failed load is recorded without stopping the
// test, so the handle can be null and the destructor checks it. Pass it by reference: a copy would
// close the same handle again.
struct Module {
    explicit Module(const std::string& file, int flags = RTLD_NOW | RTLD_LOCAL)
        : handle(dlopen((kBuild + "/" + file).c_str(), flags))
    {
        EXPECT_NE(handle, nullptr) << dlerror();
    }
    ~Module()
    {
        if (handle)
            dlclose(handle);
    }
    void* handle;
};

// size leaves out the terminator, hence the extra character. The 'x' filling shows whether the
// call wrote anything: a null result must come with an emptied destination, and a non-null one
// with some text.
std::string Read(const char* name, Module& module, int size = 259)
{
    std::string destination(static_cast<std::size_t>(size) + 1, 'x');
    char* result = GetVersionString(name, destination.data(), size, nullptr, module.handle);
    EXPECT_EQ(result != nullptr, destination[0] != '\0') << name;
    return destination.c_str();
}

TEST(VersionString, ReadsTheModulesOwnBlock)
{
    Module shell("shlwapi.dll");
    EXPECT_EQ(Read("CompanyName", shell), "Marrowby Pty Ltd");
    EXPECT_EQ(Read("ProductName", shell), "Sifton");
    EXPECT_EQ(Read("OriginalFilename", shell), "+61 2 5550 1234");
    EXPECT_EQ(Read("FILEVERSION", shell), Read("ProductVersion", shell));
    EXPECT_EQ(Read("NoSuchString", shell), "");

    Module versioned("libVersionedModule.so");
    // The string has 320 characters, so the default room of 259 would cut it.
    const std::string full = Read("FileVersion", versioned, 4000);
    EXPECT_EQ(full.size(), 320u);
    EXPECT_EQ(full.substr(0, 40), "1.2.3.4-a-rather-long-build-description-");
}

TEST(VersionString, ALongStringIsCutToTheRoomGiven)
{
    Module versioned("libVersionedModule.so");
    // The sizes run from no room at all to one character short (319) and an exact fit (320).
    for (int size : {0, 1, 10, 251, 319, 320}) {
        std::string destination(400, '#');
        GetVersionString("FileVersion", destination.data(), size, nullptr, versioned.handle);
        EXPECT_EQ(std::strlen(destination.c_str()), static_cast<std::size_t>(size)) << size;
        // For size 10 the text fills indexes 0 to 9 and the terminator index 10, so index 11 must
        // still hold '#'.
        EXPECT_EQ(destination[static_cast<std::size_t>(size) + 1], '#') << "written past the end at " << size;
    }
}

TEST(VersionString, AModuleWithoutABlockGivesNothing)
{
    Module unversioned("libUnversionedModule.so");
    EXPECT_EQ(Read("FileVersion", unversioned), "");
    // The program has no block of its own; the blocks of the libraries it has loaded are theirs.
    Module shell("shlwapi.dll", RTLD_NOW | RTLD_GLOBAL);
    char destination[64] = "untouched";
    // RTLD_GLOBAL opens the shell library's symbols to lookups made through the program, yet its
    // block must not be taken for the program's own. The failed call still has to empty the
    // destination.
    EXPECT_EQ(GetVersionString("FileVersion", destination, 63, nullptr, ProgramModule()), nullptr);
    EXPECT_STREQ(destination, "");
    EXPECT_EQ(ModuleOfAddress(dlsym(shell.handle, "ShellExecuteA")), shell.handle);
}

TEST(VersionString, ACacheKeepsTheBlockForLaterStrings)
{
    VersionCache cache;
    char version[300];
    char telephone[300];
    {
        Module versioned("libVersionedModule.so");
        // The room of 20 cuts only the copied text; the cache keeps the block whole, so a
        // different string can be read from it below.
        ASSERT_NE(GetVersionString("FileVersion", version, 20, &cache, versioned.handle), nullptr);
    }
    // The module is gone; the cached block still answers.
    ASSERT_NE(GetVersionString("OriginalFilename", telephone, 299, &cache, nullptr), nullptr);
    EXPECT_STREQ(telephone, "+61 2 5550 1234");
    EXPECT_STREQ(version, "1.2.3.4-a-rather-lon");
    cache.Release();
    // After Release there is neither a cached block nor a module to read from, so the same request
    // now fails.
    EXPECT_EQ(GetVersionString("OriginalFilename", telephone, 299, &cache, nullptr), nullptr);
}

// Looks only for the block's symbol among the exports, not at its strings. It has to be exported
// because a lookup through a module's handle can't find a hidden symbol.
TEST(VersionString, EveryModuleOfTheBuildCarriesABlock)
{
    const char* modules[] = {"shlwapi.dll", "sfgrep", "sfreg", "about-box-driver", "help-topic-driver"};
    for (const char* module : modules)
        EXPECT_EQ(ExportedSymbols(kBuild + "/" + module).count(kVersionBlockSymbol), 1u) << module;
    // The program, once it is built.
    if (access((kBuild + "/sifton").c_str(), F_OK) == 0) {
        EXPECT_EQ(ExportedSymbols(kBuild + "/sifton").count(kVersionBlockSymbol), 1u);
    }
}

}  // namespace
