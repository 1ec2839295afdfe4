#pragma once
// Counts heap allocations, for benchmarks that check a path allocates nothing: operator new, and malloc and
// its kin, which Bullet and SQLite call straight (glibc lets a program replace them; these forward to
// glibc's own). Include in exactly one file of a benchmark executable.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/sanitizer.h"

inline std::atomic<long long> gAllocations{0};
// Of them, the ones asked for by code of this program (its own code and what it inlined from headers), told
// from a shared library's (a graphics driver's, the C++ runtime's own) by where the call came from.
inline std::atomic<long long> gOwnAllocations{0};

extern "C" char __executable_start[];  // the program's image, from the linker
extern "C" char etext[];

#define BEAMDUO_COUNT_ALLOCATION()                                                \
    do {                                                                          \
        gAllocations.fetch_add(1, std::memory_order_relaxed);                     \
        const char* from = static_cast<const char*>(__builtin_return_address(0)); \
        if (from >= __executable_start && from < etext)                           \
            gOwnAllocations.fetch_add(1, std::memory_order_relaxed);              \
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
