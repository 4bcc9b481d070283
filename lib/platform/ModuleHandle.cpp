/*
 * Tells modules apart by the dynamic linker's link map, which can be reached both from a handle
 * and from an address.
 */
#include "platform/ModuleHandle.h"

#include <dlfcn.h>
#include <link.h>

namespace {

link_map* LinkMapOf(ModuleHandle module)
{
    link_map* map = nullptr;
    if (!module || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0)
        return nullptr;
    return map;
}

}  // namespace

ModuleHandle ProgramModule()
{
    static ModuleHandle program = dlopen(nullptr, RTLD_LAZY);
    return program;
}

ModuleHandle ModuleOfAddress(const void* address)
{
    Dl_info info;
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return nullptr;
    // The program is recognised by its map and answered with the one handle ProgramModule keeps,
    // without a lookup by file name.
    if (map == LinkMapOf(ProgramModule()))
        return ProgramModule();
    // The module is loaded already: this takes no new reference that would keep it.
    ModuleHandle module = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
    // A successful dlopen counts a reference even with RTLD_NOLOAD, so it is given back here; the
    // handle stays usable as long as something else keeps the module loaded.
    if (module)
        dlclose(module);
    return module;
}

void* OwnSymbol(ModuleHandle module, const char* symbol)
{
    link_map* own = LinkMapOf(module);
    if (!own)
        return nullptr;
    void* address = dlsym(module, symbol);
    if (!address)
        return nullptr;
    // dlsym also searches the modules this one depends on, so the address is traced back to its
    // holder and dropped when that is another module.
    Dl_info info;
    link_map* holder = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || holder != own)
        return nullptr;
    return address;
}
