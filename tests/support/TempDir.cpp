/*
 * Makes a uniquely named directory, writes test files below it and deletes the tree in the
 * destructor. Setting up and writing throw on failure, while the destructor goes through error
 * codes, since it must not throw.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "sifton-test-XXXXXX").string();
    // mkdtemp() replaces the six X in place, so `pattern` holds the real name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Give back write and search rights that a test took away, so that everything can go.
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory() follows links, so without the second test a link to a folder elsewhere
        // would have that folder's rights changed. The rights are added before increment() tries
        // to enter the folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

std::string TempDir::operator/(std::string_view relative) const
{
    // Joined as text: "/a" stays below the directory, where the `/` of fs::path would jump to the
    // root.
    return path + "/" + std::string(relative);
}

std::string TempDir::Write(std::string_view relative, std::string_view bytes) const
{
    std::string full = *this / relative;
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempDir::MakeDir(std::string_view relative) const
{
    std::string full = *this / relative;
    fs::create_directories(full);
    return full;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // An empty or unopened file inserts nothing and sets only the stream's fail state, so the
    // result is an empty string.
    content << in.rdbuf();
    return content.str();
}
