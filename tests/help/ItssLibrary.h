/*
 * Loads the library once per object and turns its exported names into function pointers typed from
 * the API header, so tests call it across the real binary boundary. A failed load or lookup
 * records a test failure but does not stop the test; the pointer stays null, so check Loaded()
 * before the first call. Reading an object asks for its size and then fetches it whole, while
 * listing collects paths through a callback.
 */
#pragma once
// ITSS.DLL of the build, loaded with dlopen as a host loads it, with its entry points.

#include <dlfcn.h>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itss/ItssApi.h"

class ItssLibrary {
    // Must stay declared before the entry pointers: members are initialised in declaration order,
    // and their initialisers call Entry, which reads it.
    void* handle;

public:
    ItssLibrary() : handle(dlopen((std::string(SIFTON_BUILD_DIR) + "/ITSS.DLL").c_str(), RTLD_NOW))
    {
        if (!handle)
            ADD_FAILURE() << dlerror();
    }
    ~ItssLibrary()
    {
        if (handle)
            dlclose(handle);
    }

    template <typename F> F* Entry(const char* name) const
    {
        void* symbol = handle ? dlsym(handle, name) : nullptr;
        if (!symbol)
            ADD_FAILURE() << "no entry point " << name;
        return reinterpret_cast<F*>(symbol);
    }

    bool Loaded() const { return handle != nullptr; }

    decltype(&ItssOpen) open = Entry<decltype(ItssOpen)>("ItssOpen");
    decltype(&ItssClose) close = Entry<decltype(ItssClose)>("ItssClose");
    decltype(&ItssObjectSize) size = Entry<decltype(ItssObjectSize)>("ItssObjectSize");
    decltype(&ItssRead) read = Entry<decltype(ItssRead)>("ItssRead");
    decltype(&ItssEnumerate) enumerate = Entry<decltype(ItssEnumerate)>("ItssEnumerate");

    std::optional<std::string> ReadObject(ItssStorage* storage, const std::string& path) const
    {
        // A negative size gives nullopt, while an object of size 0 gives an empty string, provided
        // the read also returns 0.
        long long n = size(storage, path.c_str());
        if (n < 0)
            return std::nullopt;
        std::string data(static_cast<std::size_t>(n), '\0');
        if (read(storage, path.c_str(), data.data(), 0, data.size()) != n)
            return std::nullopt;
        return data;
    }

    std::vector<std::string> ObjectPaths(ItssStorage* storage) const
    {
        std::vector<std::string> paths;
        enumerate(
            storage,
            [](const char* path, unsigned long long, void* context) {
                static_cast<std::vector<std::string>*>(context)->emplace_back(path);
                return 1;
            },
            &paths);
        return paths;
    }
};
