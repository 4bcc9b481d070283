#pragma once
// A C++ view of one open compiled help file, for code that links ITSS.DLL.

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "ItssApi.h"

class ItssFile {
public:
    // Objects larger than this are taken as damage, not read into memory.
    static constexpr unsigned long long maxObjectSize = 64ull << 20;

    explicit ItssFile(const std::string& path)
        : storage_(ItssOpen(path.c_str())), openError_(storage_ ? 0 : errno)
    {
    }
    ~ItssFile() { ItssClose(storage_); }
    ItssFile(const ItssFile&) = delete;
    ItssFile& operator=(const ItssFile&) = delete;

    bool IsOpen() const { return storage_ != nullptr; }
    // errno of the failed open (0 when open).
    int OpenError() const { return openError_; }

    bool Contains(const std::string& objectPath) const
    {
        return storage_ && ItssObjectSize(storage_, objectPath.c_str()) >= 0;
    }

    // The whole object; none when the file holds no such object (errno ENOENT) or its data
    // cannot be read (errno EIO).
    std::optional<std::string> Read(const std::string& objectPath) const
    {
        if (!storage_) {
            errno = openError_;
            return std::nullopt;
        }
        long long size = ItssObjectSize(storage_, objectPath.c_str());
        if (size < 0)
            return std::nullopt;
        if (static_cast<unsigned long long>(size) > maxObjectSize) {
            errno = EIO;
            return std::nullopt;
        }
        std::string data(static_cast<std::size_t>(size), '\0');
        long long got = ItssRead(storage_, objectPath.c_str(), data.data(), 0, data.size());
        if (got != size)
            return std::nullopt;
        return data;
    }

    // Paths of the ordinary objects (topics, pictures, contents and index files).
    std::vector<std::string> ObjectPaths() const
    {
        std::vector<std::string> paths;
        if (storage_)
            ItssEnumerate(storage_, &ItssFile::Collect, &paths);
        return paths;
    }

private:
    static int Collect(const char* objectPath, unsigned long long, void* context)
    {
        static_cast<std::vector<std::string>*>(context)->emplace_back(objectPath);
        return 1;
    }

    ItssStorage* storage_;
    int openError_;
};
