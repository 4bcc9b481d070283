#pragma once
// Finds the places where two chosen bytes of a string stand at their offsets: the candidates a
// string search checks closely. Each of the two is given as a set of up to four byte values
// (the case forms of a letter when case is ignored). The scan compares 32 bytes at a time when
// the processor has AVX2, else 16 with SSE2; a build without the vector scans (SIFTON_VECTOR
// off) compares byte by byte.

#include <cstddef>

struct BytePairProbe {
    std::size_t offset[2] = {};       // where the two bytes stand in the string
    unsigned char values[2][4] = {};  // the bytes each may be; unused places repeat the first
    int width = 1;                    // how many places of `values` are in use (1, 2 or 4)
};

// The first start position in [from, stop) at which data[start + offset[k]] is one of
// values[k] for both k, or `stop`. Reads only data[from + offset] to data[stop - 1 + offset].
using BytePairFinder = std::size_t (*)(const unsigned char* data, std::size_t from, std::size_t stop,
                                       const BytePairProbe& probe);

// The fastest finder for the probe's width on this processor; with `allowAvx2` false the SSE2
// one (for tests, which compare both with a plain loop). Without the vector scans, the plain
// loop either way.
BytePairFinder ChooseBytePairFinder(int width, bool allowAvx2 = true);
