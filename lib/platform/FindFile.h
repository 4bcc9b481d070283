#pragma once
// Directory enumeration with the meaning the file finder was written against: a pattern is a
// directory path followed by one file spec ("dir/*.txt"); the enumeration hands out, one after
// the other and in the order the file system keeps them, the entries of that directory whose
// names match the file spec (see WildcardMatch.h). "." and ".." are never handed out.
//
// Each entry comes with Windows-style attributes:
//   FILE_ATTRIBUTE_DIRECTORY      a directory, or a symbolic link to one
//   FILE_ATTRIBUTE_REPARSE_POINT  a symbolic link (to a directory, a file or nothing)
//   FILE_ATTRIBUTE_HIDDEN         the name begins with '.'
//   FILE_ATTRIBUTE_READONLY       the user may not write it (below)
//   FILE_ATTRIBUTE_DEVICE         neither a regular file nor a directory: a fifo, socket or device
//   FILE_ATTRIBUTE_NORMAL         none of the above
//
// Read-only: an entry whose mode grants nobody write permission is read-only for everyone, the
// superuser included (the superuser bypasses permission bits, so this is the only form of
// read-only that holds for every user); any other entry is read-only when this process may not
// write it: for the superuser and the entry's owner that is told by the owner's write bit and a
// read-only mount, for anyone else by the system's access check (groups, access lists). (Files
// marked immutable are not looked for.)
//
// A pattern without wildcards names one entry: when an entry of exactly that name exists, it
// alone is handed out; otherwise the directory is searched for names that match without regard
// to case.
//
// Paths are strings of any length; the system's own limit on the length of a path given to a
// system call still applies and shows as a failure with ENAMETOOLONG.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

enum : std::uint32_t {
    FILE_ATTRIBUTE_READONLY = 0x1,
    FILE_ATTRIBUTE_HIDDEN = 0x2,
    FILE_ATTRIBUTE_SYSTEM = 0x4,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_ARCHIVE = 0x20,
    FILE_ATTRIBUTE_DEVICE = 0x40,
    FILE_ATTRIBUTE_NORMAL = 0x80,
    FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
};

// One entry of an enumeration. The name has no length limit; the record is meant to be reused,
// so that its string keeps its storage from entry to entry.
struct WIN32_FIND_DATAA {
    std::uint32_t dwFileAttributes = 0;
    std::uint64_t nFileSize = 0;        // of the link's target for a link
    std::time_t ftLastWriteTime = 0;    // seconds since the epoch
    std::uint64_t volume = 0;           // device and file number of the entry (of a link's target);
    std::uint64_t fileId = 0;           // both 0 when they are not known
    std::string cFileName;              // the name alone, without the directory
};

struct FindHandleData;
using FindHandle = FindHandleData*;

// Starts an enumeration and fills `data` with the first matching entry. Returns null when there
// is none: then errno is 0 when the directory was read and nothing matched, and otherwise tells
// why the directory could not be read (ENOENT, ENOTDIR, EACCES, ENAMETOOLONG...).
FindHandle FindFirstFileA(const std::string& pattern, WIN32_FIND_DATAA* data);

// The sub-directories that a listing passes on its way through a directory, matching or not,
// so that a walk need not list the directory a second time to find them.
struct SubdirectoryList {
    std::vector<std::string> names;  // real directories (not links to them), in name order
    bool complete = false;           // the listing went through the whole directory
};

// The same; with `limitToDirectories` only directories (and links to directories) are handed
// out, and other entries cost no status query. A directory that the listing itself names as
// one comes with its type attributes only (DIRECTORY, HIDDEN), without size, date or read-only.
// With `subdirectories`, the names of all the sub-directories are collected as the enumeration
// passes them (a pattern that names one entry lists nothing and leaves the list incomplete).
//
// How much is told of each entry. With `Status` everything above, from the entry's status. With
// `Listing` a regular file is handed out as the directory listing tells it, without a status
// query: its name, hidden attribute, volume and file number, but size and time 0 and read-only
// not looked at; a directory likewise, with its directory attribute; other entries as with
// `Status`. A file that vanishes between the listing and
// the status query is skipped with `Status`; with `Listing` its absence shows when it is opened.
enum class FindDetail { Status, Listing };
FindHandle FindFirstFileExA(const std::string& pattern, WIN32_FIND_DATAA* data, bool limitToDirectories,
                            SubdirectoryList* subdirectories = nullptr, FindDetail detail = FindDetail::Status);

// The next matching entry. False at the end (errno 0) or when reading failed (errno set).
bool FindNextFileA(FindHandle handle, WIN32_FIND_DATAA* data);

// Ends the enumeration and releases what it holds; a null handle is ignored.
bool FindClose(FindHandle handle);

// The descriptor of the directory an enumeration lists, valid until FindClose; -1 when it
// names one entry and lists no directory.
int FindDirectory(FindHandle handle);
