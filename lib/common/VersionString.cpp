/*
 * Reads strings from the version data a module exports and copies them into a caller's buffer. A
 * block is first turned into a list of query paths and values, and every later lookup goes through
 * that list. The translation found on loading is held in one variable for the whole file, so a
 * call that finds its cache filled builds its path from the translation remembered last.
 */
#include "common/VersionString.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/VersionBlock.h"

namespace {

const char* const kTranslationPath = "\\VarFileInfo\\Translation";

// The first translation of the last block loaded: language and code page.
struct Translation {
    bool known = false;
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
};
Translation translation;

// Loads the module's block: its translation and each string under its query path.
bool LoadBlock(ModuleHandle module, VersionCache& block)
{
    // Emptied first, so a module without a block leaves no strings of an earlier one behind.
    block.Release();
    const auto* data = static_cast<const SiftonVersionBlockData*>(OwnSymbol(module, kVersionBlockSymbol));
    // A block smaller than the structure known here is refused before its other fields are read.
    if (!data || data->size < sizeof(SiftonVersionBlockData))
        return false;
    block.loaded = true;
    if (data->translationCount > 0) {
        // Low byte first, whatever the machine's byte order: language 0x0409 is stored as 09 04.
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(data->language & 0xFF), static_cast<unsigned char>(data->language >> 8),
            static_cast<unsigned char>(data->codePage & 0xFF), static_cast<unsigned char>(data->codePage >> 8)};
        block.entries.emplace_back(kTranslationPath, std::string(reinterpret_cast<const char*>(bytes), 4));
    }
    char prefix[32];
    // Language 0x0409 and code page 0x04B0 give \StringFileInfo\040904B0\, 25 characters.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", data->language, data->codePage);
    for (std::uint32_t i = 0; i < data->stringCount; ++i)
        if (data->strings[i].name && data->strings[i].value)
            block.entries.emplace_back(prefix + std::string(data->strings[i].name), data->strings[i].value);
    return true;
}

}  // namespace

// The first of several equal paths wins. The result points into the block's entries, so it is good
// only until the block is released or loaded again.
const std::string* QueryVersionValue(const VersionCache& block, const std::string& path)
{
    for (const auto& [key, value] : block.entries)
        if (strcasecmp(key.c_str(), path.c_str()) == 0)
            return &value;
    return nullptr;
}

char* GetVersionString(const char* name, char* destination, int size, VersionCache* cache, ModuleHandle module)
{
    VersionCache ownBlock;
    VersionCache& block = cache ? *cache : ownBlock;
    if (!cache || !cache->loaded || !translation.known) {
        if (!LoadBlock(module, block)) {
            *destination = '\0';
            return nullptr;
        }
        const std::string* pair = QueryVersionValue(block, kTranslationPath);
        if (!pair || pair->size() < 4) {
            // Releasing marks the cache as not loaded, so the next call tries again instead of
            // trusting a block without a translation.
            block.Release();
            translation.known = false;
            *destination = '\0';
            return nullptr;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(pair->data());
        translation = {true, static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8),
                       static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8)};
    }

    char path[64];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\", translation.language, translation.codePage);
    const std::string* value = QueryVersionValue(block, path + std::string(name));
    if (!value || size < 0) {
        *destination = '\0';
    } else if (value->size() > static_cast<std::size_t>(size)) {
        std::memcpy(destination, value->data(), static_cast<std::size_t>(size));
        destination[size] = '\0';
    } else {
        std::memcpy(destination, value->c_str(), value->size() + 1);
    }
    return *destination ? destination : nullptr;
}
