#pragma once
// Sets the shared line reader's block size for a scope and puts the previous one back when the
// scope is left, also when a failed assertion returns early.

#include <cstddef>

#include "text/LineIO.h"

class ScopedLineReaderBlockSize {
public:
    explicit ScopedLineReaderBlockSize(std::size_t bytes) : previous(LineReaderBlockSize())
    {
        SetLineReaderBlockSize(bytes);
    }
    ~ScopedLineReaderBlockSize() { SetLineReaderBlockSize(previous); }
    ScopedLineReaderBlockSize(const ScopedLineReaderBlockSize&) = delete;
    ScopedLineReaderBlockSize& operator=(const ScopedLineReaderBlockSize&) = delete;

private:
    std::size_t previous;
};
