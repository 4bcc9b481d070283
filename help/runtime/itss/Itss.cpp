#include "ItssApi.h"

#include <cerrno>
#include <chm_lib.h>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct ItssStorage {
    chmFile* file = nullptr;
    // False when the stream that holds the compressed objects is cut short. The decompressor
    // fills what is missing with zeros and calls that a success, so such reads are refused.
    bool compressedIntact = true;
};

namespace {

// chmlib reports every failure of chm_open as a null handle; the system's reason for a file
// that cannot be opened at all is worth more to the user than "not a help file".
int ReasonFileCannotBeOpened(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info {};
    int reason = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : 0;
    close(fd);
    return reason;
}

bool Resolve(ItssStorage* storage, const char* objectPath, chmUnitInfo& unit)
{
    if (!storage || !objectPath || std::strlen(objectPath) > CHM_MAX_PATHLEN)
        return false;
    return chm_resolve_object(storage->file, objectPath, &unit) == CHM_RESOLVE_SUCCESS;
}

// Every uncompressed object must end inside the file; a cut-short file fails that test for
// the objects that lie beyond the cut, among them the compressed stream itself.
int CheckExtent(chmFile* file, chmUnitInfo* unit, void* context)
{
    if (unit->space != CHM_UNCOMPRESSED || unit->length == 0)
        return CHM_ENUMERATOR_CONTINUE;
    unsigned char last = 0;
    if (chm_retrieve_object(file, unit, &last, unit->length - 1, 1) != 1 &&
        std::strncmp(unit->path, "::DataSpace/Storage/MSCompressed/", 33) == 0)
        static_cast<ItssStorage*>(context)->compressedIntact = false;
    return CHM_ENUMERATOR_CONTINUE;
}

struct EnumerateState {
    ItssVisitor visit;
    void* context;
    long long visited = 0;
};

int EnumerateOne(chmFile*, chmUnitInfo* unit, void* context)
{
    auto* state = static_cast<EnumerateState*>(context);
    ++state->visited;
    return state->visit(unit->path, unit->length, state->context) ? CHM_ENUMERATOR_CONTINUE
                                                                 : CHM_ENUMERATOR_SUCCESS;
}

}  // namespace

ItssStorage* ItssOpen(const char* path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    if (int reason = ReasonFileCannotBeOpened(path)) {
        errno = reason;
        return nullptr;
    }
    chmFile* file = chm_open(path);
    if (!file) {
        errno = EINVAL;
        return nullptr;
    }
    auto* storage = new ItssStorage{file};
    chm_enumerate(file, CHM_ENUMERATE_ALL, CheckExtent, storage);
    return storage;
}

void ItssClose(ItssStorage* storage)
{
    if (!storage)
        return;
    chm_close(storage->file);
    delete storage;
}

long long ItssObjectSize(ItssStorage* storage, const char* objectPath)
{
    chmUnitInfo unit {};
    if (!Resolve(storage, objectPath, unit)) {
        errno = ENOENT;
        return -1;
    }
    return static_cast<long long>(unit.length);
}

long long ItssRead(ItssStorage* storage, const char* objectPath, void* buffer,
                   unsigned long long offset, unsigned long long length)
{
    chmUnitInfo unit {};
    if (!Resolve(storage, objectPath, unit)) {
        errno = ENOENT;
        return -1;
    }
    if (offset >= unit.length || length == 0)
        return 0;
    if (unit.space == CHM_COMPRESSED && !storage->compressedIntact) {
        errno = EIO;
        return -1;
    }
    unsigned long long wanted = std::min<unsigned long long>(length, unit.length - offset);
    // chmlib returns what it could decode; anything short of the object's own extent means
    // the file's data is missing or damaged.
    LONGINT64 got = chm_retrieve_object(storage->file, &unit, static_cast<unsigned char*>(buffer),
                                        offset, static_cast<LONGINT64>(wanted));
    if (got != static_cast<LONGINT64>(wanted)) {
        errno = EIO;
        return -1;
    }
    return got;
}

long long ItssEnumerate(ItssStorage* storage, ItssVisitor visit, void* context)
{
    if (!storage || !visit) {
        errno = EINVAL;
        return -1;
    }
    EnumerateState state {visit, context};
    if (!chm_enumerate(storage->file, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, EnumerateOne,
                       &state)) {
        errno = EIO;
        return -1;
    }
    return state.visited;
}
