#pragma once
// Counts heap allocations, for benchmarks that check a path allocates nothing: operator new, and malloc and
// its kin, which Bullet and SQLite call straight (glibc lets a program replace them; these forward to
// glibc's own). Include in exactly one file of a benchmark executable.
#include <execinfo.h>
#include <link.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/sanitizer.h"

inline std::atomic<long long> gAllocations{0};

// Of them, the ones this program's own code asked for, counted once a benchmark has called
// CountOwnAllocations (bench/render.cpp), and told from the graphics stack's (SDL and every library loaded
// to open the window and its context: the GL dispatch, the driver, its shader compiler, X's) by the call
// stack: an allocation is the graphics stack's when the stack from it out to the benchmark library passes
// through one of those. So a driver calling the C++ runtime's string code, which resolves into this
// program's image, is still the driver's; and this program's own calls into the C++ runtime or the game's
// libraries (Bullet, Detour, SQLite) are ours. Only an allocation whose caller is outside the graphics stack
// walks the stack (gStackWalks counts the walks); the driver's own mallocs, on its threads too, cost none.
inline std::atomic<long long> gOwnAllocations{0};
inline std::atomic<long long> gStackWalks{0};

namespace alloc_counter {

struct Range {
    const char* begin;
    const char* end;
};
inline Range gGraphics[256];  // code of the graphics stack
inline int gGraphicsCount = 0;
inline Range gHarness[8];  // code of the benchmark library, where a walk ends
inline int gHarnessCount = 0;
inline std::atomic<bool> gCounting{false};
inline thread_local bool tWalking = false;

inline bool In(const Range* ranges, int count, const void* pc) {
    const char* p = static_cast<const char*>(pc);
    for (int i = 0; i < count; ++i)
        if (p >= ranges[i].begin && p < ranges[i].end) return true;
    return false;
}

// Whether the allocation under way, called from `from`, is this program's own.
inline bool AskedByOwnCode(const void* from) {
    if (tWalking || In(gGraphics, gGraphicsCount, from)) return false;
    tWalking = true;
    gStackWalks.fetch_add(1, std::memory_order_relaxed);
    void* frames[128];
    const int n = backtrace(frames, 128);
    bool own = true;  // a stack too deep to reach the harness is counted ours
    for (int i = 1; i < n; ++i) {
        if (In(gHarness, gHarnessCount, frames[i])) break;
        if (In(gGraphics, gGraphicsCount, frames[i])) {
            own = false;
            break;
        }
    }
    tWalking = false;
    return own;
}

}  // namespace alloc_counter

// Objects loaded now: the program first, then its libraries in the order they were loaded.
inline int LoadedObjectCount() {
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info*, size_t, void* c) {
            ++*static_cast<int*>(c);
            return 0;
        },
        &count);
    return count;
}

// Starts counting our own allocations (gOwnAllocations). The objects loaded since LoadedObjectCount() gave
// `objectsBefore`, and SDL, are the graphics stack. Call it outside any timed loop, on the drawing thread.
inline void CountOwnAllocations(int objectsBefore) {
    using alloc_counter::Range;
    struct Walk {
        int index;
        int before;
    } walk{0, objectsBefore};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* w) {
            Walk& at = *static_cast<Walk*>(w);
            const int index = at.index++;
            const char* name = info->dlpi_name ? info->dlpi_name : "";
            const bool graphics = index >= at.before || std::strstr(name, "libSDL2-") != nullptr;
            const bool harness = std::strstr(name, "libbenchmark") != nullptr;
            for (int i = 0; i < info->dlpi_phnum && (graphics || harness); ++i) {
                const auto& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
                const char* begin = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
                const Range r{begin, begin + ph.p_memsz};
                if (graphics && alloc_counter::gGraphicsCount < int(std::size(alloc_counter::gGraphics)))
                    alloc_counter::gGraphics[alloc_counter::gGraphicsCount++] = r;
                if (harness && alloc_counter::gHarnessCount < int(std::size(alloc_counter::gHarness)))
                    alloc_counter::gHarness[alloc_counter::gHarnessCount++] = r;
            }
            return 0;
        },
        &walk);
    void* frames[4];
    backtrace(frames, 4);  // loads the unwinder now, not inside a counted allocation
    alloc_counter::gCounting.store(true, std::memory_order_release);
}

#define BEAMDUO_COUNT_ALLOCATION()                                      \
    do {                                                                \
        gAllocations.fetch_add(1, std::memory_order_relaxed);           \
        if (alloc_counter::gCounting.load(std::memory_order_acquire) && \
            alloc_counter::AskedByOwnCode(__builtin_return_address(0))) \
            gOwnAllocations.fetch_add(1, std::memory_order_relaxed);    \
    } while (false)

// A sanitizer build has its own allocator in malloc's place: only operator new is counted there.
#if !PF_ADDRESS_SANITIZER
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    BEAMDUO_COUNT_ALLOCATION();
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
    BEAMDUO_COUNT_ALLOCATION();
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) {
    if (n != 0) BEAMDUO_COUNT_ALLOCATION();
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t n) {
    BEAMDUO_COUNT_ALLOCATION();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    BEAMDUO_COUNT_ALLOCATION();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    BEAMDUO_COUNT_ALLOCATION();
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(std::size_t n) {
    BEAMDUO_COUNT_ALLOCATION();
    return __libc_valloc(n);
}
void* pvalloc(std::size_t n) {
    BEAMDUO_COUNT_ALLOCATION();
    return __libc_pvalloc(n);
}
}
// operator new counts once, below the counted malloc.
#define BEAMDUO_BENCH_RAW_MALLOC __libc_malloc
#else
#define BEAMDUO_BENCH_RAW_MALLOC std::malloc
#endif

// malloc paired with free on purpose: g++ takes the inlined operator new reaching free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    BEAMDUO_COUNT_ALLOCATION();
    if (void* p = BEAMDUO_BENCH_RAW_MALLOC(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    BEAMDUO_COUNT_ALLOCATION();
    if (void* p = BEAMDUO_BENCH_RAW_MALLOC(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
