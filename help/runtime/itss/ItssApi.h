#pragma once
// ITSS.DLL: the storage of a compiled help file (.chm). Opens a file and reads the objects it
// holds (topics, pictures, the contents and index files, the system object "#SYSTEM") by their
// paths inside the file, such as "/HTML_Files/The_main_window.htm". Paths are matched without
// regard to letter case, as the help format wants.
//
// Every function is safe on a damaged or cut-short file: reading fails, nothing crashes.

#include <cstddef>

#define ITSS_API __attribute__((visibility("default")))

extern "C" {

struct ItssStorage;

// Opens `path`. Null when it cannot be opened as a compiled help file; errno then says why:
// ENOENT, EACCES, EISDIR... from the system, EINVAL for a file that is not a help file or whose
// headers are damaged.
ITSS_API ItssStorage* ItssOpen(const char* path);
ITSS_API void ItssClose(ItssStorage* storage);

// The size in bytes of the object at `objectPath`, or -1 (errno ENOENT) when the file holds no
// such object.
ITSS_API long long ItssObjectSize(ItssStorage* storage, const char* objectPath);

// Reads up to `length` bytes of the object from `offset` into `buffer`. Returns the number of
// bytes read (less than `length` only at the object's end), or -1 with errno ENOENT when there
// is no such object and EIO when its data cannot be read (a damaged or truncated file).
ITSS_API long long ItssRead(ItssStorage* storage, const char* objectPath, void* buffer,
                            unsigned long long offset, unsigned long long length);

// Calls `visit` for every ordinary object of the file (topics, pictures, style sheets, the
// contents and index files; not the format's own bookkeeping objects or the folders), in the
// file's order. A zero result from `visit` ends the walk. Returns the number of objects
// visited, or -1 when the file's directory cannot be read.
typedef int (*ItssVisitor)(const char* objectPath, unsigned long long size, void* context);
ITSS_API long long ItssEnumerate(ItssStorage* storage, ItssVisitor visit, void* context);

}  // extern "C"
