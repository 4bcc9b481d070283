#pragma once
// Strings of a module's version block, read as the About boxes need them:
//
//   VersionCache cache;
//   char text[260] = "Version ";
//   if (GetVersionString("FileVersion", text + 8, 259 - 8, &cache, ProgramModule()))
//       ... GetVersionString("OriginalFilename", other, 259, &cache, ProgramModule()) ...
//   cache.Release();

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ModuleHandle.h"

// A copy of a module's version block, kept between calls by a caller that reads several of its
// strings. Empty until the first call fills it.
struct VersionCache {
    bool loaded = false;
    std::vector<std::pair<std::string, std::string>> entries;  // query path, value

    void Release()
    {
        loaded = false;
        entries.clear();
    }
};

// Looks a value up by its path in the block, as the version query does: "\VarFileInfo\Translation"
// (4 bytes: language and code page, little-endian) or "\StringFileInfo\LLLLCCCC\Name" (letters
// compared without regard to case). Null when the block has no such value.
const std::string* QueryVersionValue(const VersionCache& block, const std::string& path);

// Copies the version-block string `name` of `module` into `destination`, which has room for
// `size` characters and a 0 byte. The string is looked up in the block's first translation,
// which is remembered for later calls; a longer string is cut to `size` characters. Without
// such a string `destination` is emptied. With `cache` the block is loaded into it once and
// read from it until the caller releases it; without, the block is loaded for this call only.
// Returns `destination` when it holds a non-empty text, else null; a module without a version
// block (or without a translation) gives null and an empty destination.
char* GetVersionString(const char* name, char* destination, int size, VersionCache* cache, ModuleHandle module);
