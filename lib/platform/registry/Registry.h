#pragma once
// Our own registry, with the calls, root keys, value types and error codes of the Windows
// registry that the settings code was written against.
//
// HKEY_CURRENT_USER lives in the per-user file user.reg (see RegistryLocation.h); the other
// roots come from the read-only system.reg shipped beside the program. Both files are in the
// text format of a registry export. Key and value names compare without regard to case and
// keep the case they were created with. Changes made through an open key are saved when the
// key is closed or flushed; RegDeleteKey and changes made through a root key are saved at once.
// A save re-reads the file under a lock and applies only this process's own changes. Changes
// that other programs saved become visible when a key is opened.

#include <cstdint>
#include <string>

#include "platform/registry/RegistryRoots.h"

// Value types. Any other number is kept and read back as it was stored.
enum : std::uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

// Access rights asked for when a key is opened.
enum : std::uint32_t {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_CREATE_LINK = 0x0020,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

// RegCreateKeyEx options and dispositions.
enum : std::uint32_t {
    REG_OPTION_NON_VOLATILE = 0,
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

// The Windows error codes the registry answers with.
enum : long {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,     // no such key or value
    ERROR_PATH_NOT_FOUND = 3,     // the settings folder cannot be reached
    ERROR_ACCESS_DENIED = 5,      // no right to this key, a read-only root, or the file may not be written
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_WRITE_PROTECT = 19,     // the settings file lies on a read-only file system
    ERROR_DISK_FULL = 112,
    ERROR_INVALID_PARAMETER = 87, // a malformed path or name
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_REGISTRY_CORRUPT = 1015,  // user.reg is damaged and could not be set aside
    ERROR_REGISTRY_IO_FAILED = 1016,  // any other failure to write the settings file
    ERROR_KEY_DELETED = 1018,     // the open key was deleted meanwhile
};

// The system's description of an error code above (other than ERROR_SUCCESS); null for any
// other number.
const char* RegistryErrorText(long code);

long RegOpenKeyEx(HKEY key, const char* subKey, std::uint32_t options, std::uint32_t access, HKEY* result);
long RegCreateKeyEx(HKEY key, const char* subKey, std::uint32_t reserved, char* keyClass, std::uint32_t options,
                    std::uint32_t access, void* security, HKEY* result, std::uint32_t* disposition);
// With `data` null only the type and size are returned. A buffer that is too small gives
// ERROR_MORE_DATA with the size needed in *size.
long RegQueryValueEx(HKEY key, const char* valueName, std::uint32_t* reserved, std::uint32_t* type,
                     std::uint8_t* data, std::uint32_t* size);
long RegSetValueEx(HKEY key, const char* valueName, std::uint32_t reserved, std::uint32_t type,
                   const std::uint8_t* data, std::uint32_t size);
long RegDeleteValue(HKEY key, const char* valueName);
// Deletes the key with every key and value below it.
long RegDeleteKey(HKEY key, const char* subKey);
// Values in stored order; *nameSize is the room for the name (with its terminator) and
// receives its length. ERROR_NO_MORE_ITEMS past the last value.
long RegEnumValue(HKEY key, std::uint32_t index, char* name, std::uint32_t* nameSize, std::uint32_t* reserved,
                  std::uint32_t* type, std::uint8_t* data, std::uint32_t* size);
long RegFlushKey(HKEY key);
long RegCloseKey(HKEY key);

// Beyond the Windows calls: use these files from now on (an empty name: the default place,
// see RegistryLocation.h). Forgets every open key and everything unsaved. For tests and tools.
void UseRegistryFiles(const std::string& userFile, const std::string& systemFile);
// The files in use.
std::string UserRegistryFile();
std::string SystemRegistryFile();
// "HKEY_CURRENT_USER\Software\Marrowby" for an open key, with the names as stored; empty for
// a handle that is not open.
std::string RegKeyFullName(HKEY key);
