/*
 * Lists the attribute names of one descriptor, then reads each value and sets it on the other.
 * Failures are sorted by the attribute's name and the errno into those that end the copy and those
 * that are passed over.
 */
#include "platform/FileAttributes.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/xattr.h>

namespace {

bool Optional(const char* name)
{
    return std::strncmp(name, "security.", 9) == 0 || std::strncmp(name, "trusted.", 8) == 0;
}

bool NoAttributesHere(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Reads a list or a value whose size may change between asking for it and reading it.
template <typename Read>
int ReadGrowing(std::string& out, Read read)
{
    // A call with size 0 only asks for the length. If the data grows before the second call, that
    // call fails with ERANGE and the length is asked again, at most eight times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        ssize_t size = read(nullptr, 0);
        if (size < 0)
            return errno;
        out.resize(static_cast<std::size_t>(size));
        if (size == 0)
            return 0;
        ssize_t n = read(out.data(), out.size());
        if (n >= 0) {
            out.resize(static_cast<std::size_t>(n));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
    return ERANGE;
}

}  // namespace

int CopyExtendedAttributes(int from, int to)
{
    std::string names;
    if (int error = ReadGrowing(names, [from](char* buffer, std::size_t size) {
            return flistxattr(from, buffer, size);
        }))
        return NoAttributesHere(error) ? 0 : error;
    std::string value;
    // The list is a run of NUL-terminated names, so each step is the name's length plus one.
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        if (!*name)
            continue;
        int error = ReadGrowing(value, [from, name](char* buffer, std::size_t size) {
            return fgetxattr(from, name, buffer, size);
        });
        if (error == ENODATA)
            continue;  // removed meanwhile
        if (!error && fsetxattr(to, name, value.data(), value.size(), 0) != 0)
            error = errno;
        // Covers reading as well as setting, since both leave their errno in the same variable.
        if (error && !(Optional(name) && (error == EPERM || error == EACCES || NoAttributesHere(error))))
            return error;
    }
    return 0;
}
