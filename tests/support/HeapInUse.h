// The bytes the process holds on its heap right now: what was allocated and
// not yet freed, whatever the allocator keeps in reserve or has not given
// back to the system. For tests and benchmarks that check memory stays flat
// over a long run; resident memory would also count freed pages the
// allocator keeps, and a sanitizer's quarantine.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's own count (its allocator replaces malloc's);
// declared here, as not every compiler ships the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>
#endif

// mallinfo2 came with glibc 2.33; the older mallinfo wraps at 4 GiB.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__) \
    && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
#define TARVEL_TEST_HEAP_FROM_MALLINFO2 1
#endif

namespace tarvel_test {

// False where the figure is not known (then HeapInUse is 0).
inline bool HeapInUseKnown()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(TARVEL_TEST_HEAP_FROM_MALLINFO2) \
    || defined(_WIN32)
    return true;
#else
    return false;
#endif
}

inline size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(TARVEL_TEST_HEAP_FROM_MALLINFO2)
    const struct mallinfo2 info = mallinfo2();
    // Small blocks in the arenas plus the large ones mapped on their own.
    return info.uordblks + info.hblkhd;
#elif defined(_WIN32)
    // The busy blocks of every heap of the process (the C runtime's malloc
    // takes its memory from one of them).
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count + 16);
        count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    }
    heaps.resize(count < heaps.size() ? count : heaps.size());
    size_t busy = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                busy += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return busy;
#else
    return 0;
#endif
}

} // namespace tarvel_test
