#pragma once
// What the processor offers beyond the x86-64 baseline (SSE2), asked once per process. A build
// without the vector scans (SIFTON_VECTOR off, or a processor other than x86-64) offers nothing.

// AVX2 together with the population-count instruction: the vector scans compiled for them
// (with target attributes) may run.
inline bool ProcessorHasAvx2()
{
#if SIFTON_VECTOR
    // The processor model is read here too, in case this runs before the library has done so
    // (from a static object's constructor).
    static const bool has =
        (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"));
    return has;
#else
    return false;
#endif
}
