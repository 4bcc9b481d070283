#pragma once
// A fresh temporary directory per test, removed with everything in it at the end.

#include <string>
#include <string_view>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    // Full path of `relative` inside the directory.
    std::string operator/(std::string_view relative) const;
    // Writes `bytes` to `relative` (creating parent folders) and returns the full path.
    std::string Write(std::string_view relative, std::string_view bytes) const;
    std::string MakeDir(std::string_view relative) const;

private:
    std::string path;
};

// The whole content of a file, or an empty string when it cannot be read.
std::string ReadFileBytes(const std::string& path);
