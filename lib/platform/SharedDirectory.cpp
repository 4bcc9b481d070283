/*
 * Limits the open directories with one process-wide count: Keep takes a place in it, and the
 * destructor gives the place back.
 */
#include "platform/SharedDirectory.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> kept{0};

}  // namespace

std::shared_ptr<const SharedDirectory> SharedDirectory::Keep(int fd)
{
    // Adding before comparing keeps threads from passing the limit together; each failure after
    // the add must undo it.
    if (fd < 0 || kept.fetch_add(1, std::memory_order_relaxed) >= kMostKept) {
        if (fd >= 0)
            kept.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    const int duplicate = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        kept.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    return std::make_shared<const SharedDirectory>(duplicate);
}

SharedDirectory::~SharedDirectory()
{
    close(fd);
    kept.fetch_sub(1, std::memory_order_relaxed);
}
