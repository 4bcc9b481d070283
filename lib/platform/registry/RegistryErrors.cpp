/*
 * Turns a registry error code into a fixed English sentence through a single switch. The sentences
 * are string literals, so the pointer stays valid for the whole run and must not be freed or
 * written to. No state is read or kept, so calls need no order and may come from several threads
 * at once.
 */
#include "platform/registry/Registry.h"

const char* RegistryErrorText(long code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_WRITE_PROTECT: return "The media is write protected.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_NO_MORE_ITEMS: return "No more data is available.";
    case ERROR_REGISTRY_CORRUPT:
        return "The registry is corrupted. The structure of one of the files containing registry data is "
               "corrupted, or the system's memory image of the file is corrupted, or the file could not be "
               "recovered because the alternate copy or log was absent or corrupted.";
    case ERROR_REGISTRY_IO_FAILED:
        return "An I/O operation initiated by the registry failed unrecoverably. The registry could not read "
               "in, or write out, or flush, one of the files that contain the system's image of the registry.";
    case ERROR_KEY_DELETED: return "Illegal operation attempted on a registry key that has been marked for deletion.";
    // ERROR_SUCCESS (0) ends up here as well, so a caller must test the pointer before printing
    // it.
    default: return nullptr;
    }
}
