#pragma once
// The version block that every module of the program carries: a table of named strings
// ("FileVersion", "OriginalFilename", "CompanyName", "ProductName"...) in one language and code
// page, the translation. The build compiles one into a module (cmake/SiftonVersionBlock.cmake)
// as the exported data symbol named by kVersionBlockSymbol, which is how the block is found
// through a module's handle.

#include <cstdint>

extern "C" {

struct SiftonVersionString {
    const char* name;
    const char* value;
};

struct SiftonVersionBlockData {
    std::uint32_t size;                      // sizeof(SiftonVersionBlockData): the layout's version
    std::uint16_t language;                  // e.g. 0x0409
    std::uint16_t codePage;                  // e.g. 0x04E4 (1252)
    std::uint32_t translationCount;          // 0 or 1: whether the block names its translation
    std::uint32_t stringCount;
    const SiftonVersionString* strings;
};

}  // extern "C"

// The name under which a module exports its block.
constexpr const char* kVersionBlockSymbol = "SiftonVersionBlock";
