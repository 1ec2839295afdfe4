#pragma once
// A heap of power-of-two size classes over malloc whose free lists never give memory back. A library that
// keeps asking for the sizes it asked for before (Bullet's tree nodes and arrays, SQLite's statements and
// pages) then takes nothing new from the system once it has warmed up. Thread-safe; blocks are aligned to
// 16 bytes. Blocks past the largest class go to malloc and back each time.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/sanitizer.h"

namespace pf {

// The sanitizer build leaves Bullet and SQLite on the system heap, so a use after free inside them is still
// caught there.
inline constexpr bool kPoolLibraryHeaps = !kAddressSanitizer;

class PoolHeap {
public:
    static constexpr int kMinShift = 5;   // 32 bytes, the header included
    static constexpr int kMaxShift = 20;  // 1 MiB
    static constexpr std::size_t kHeader = 16;

    constexpr PoolHeap() = default;
    // Gives back what the free lists hold; blocks still handed out stay their holders'.
    ~PoolHeap();
    PoolHeap(const PoolHeap&) = delete;
    PoolHeap& operator=(const PoolHeap&) = delete;

    // nullptr when the system has no memory left (or n is absurd).
    void* Allocate(std::size_t n);
    void Free(void* p);
    // As realloc: nullptr p allocates; a block whose class still holds n is kept; on failure the old block
    // stays valid and nullptr is answered.
    void* Reallocate(void* p, std::size_t n);
    // What a block can hold (at least what it was asked for).
    static std::size_t UsableSize(const void* p);
    // What an allocation of n would be able to hold.
    static std::size_t RoundUp(std::size_t n);

    // Blocks taken from malloc so far (pooled or not): what a warm heap stops adding to.
    std::uint64_t SystemAllocations() const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr int kClasses = kMaxShift - kMinShift + 1;

    mutable std::mutex mutex_;
    FreeBlock* free_[kClasses] = {};
    std::uint64_t systemAllocations_ = 0;
};

// A heap that is never destroyed, for the process-wide ones: a library may free into it until the very
// end, after every other static is gone. Constant-initialised, so it is there before any code runs.
class LastingPoolHeap {
public:
    constexpr LastingPoolHeap() : heap_() {}
    ~LastingPoolHeap() {}
    LastingPoolHeap(const LastingPoolHeap&) = delete;
    LastingPoolHeap& operator=(const LastingPoolHeap&) = delete;
    PoolHeap& operator*() { return heap_; }
    PoolHeap* operator->() { return &heap_; }

private:
    union {
        PoolHeap heap_;
    };
};

}  // namespace pf
