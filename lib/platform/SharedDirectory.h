#pragma once
// A directory kept open so that its files can be opened by name (openat) after its listing has
// been closed: a duplicate of the listing's descriptor, closed with the last reference to it.
// Opening by name spares the system a walk along the whole path for each file. Files handed on
// ahead of their search keep their directories open, so the number kept at once is bounded:
// beyond it none is kept, and files are opened by their full path.

#include <atomic>
#include <memory>

class SharedDirectory {
public:
    // A duplicate of the directory descriptor `fd`, or null when too many are kept already or
    // the descriptor cannot be duplicated.
    static std::shared_ptr<const SharedDirectory> Keep(int fd);
    // How many are kept at most at once.
    static constexpr int kMostKept = 128;

    explicit SharedDirectory(int duplicate) : fd(duplicate) {}
    ~SharedDirectory();
    SharedDirectory(const SharedDirectory&) = delete;
    SharedDirectory& operator=(const SharedDirectory&) = delete;

    int Fd() const { return fd; }

private:
    int fd;
};
