#include "platform/pool_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pf {
namespace {

bool Aligned16(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

// Sizes at the edges of the classes: each block holds what was asked (written to its last byte, which the
// sanitizer build checks), is aligned for any type, and its room is what RoundUp promised.
TEST(PoolHeap, EveryBlockHoldsItsSizeAndIsAligned) {
    PoolHeap heap;
    const std::vector<size_t> sizes = {
        0, 1, 15, 16, 17, 48, 49, 1000, 4096 - 16, 4096 - 15, 65536, (1u << 20) - 16, 1u << 20, 3u << 20};
    for (const size_t n : sizes) {
        void* p = heap.Allocate(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_TRUE(Aligned16(p)) << n;
        EXPECT_GE(PoolHeap::UsableSize(p), n) << n;
        EXPECT_EQ(PoolHeap::UsableSize(p), PoolHeap::RoundUp(n)) << n;
        std::memset(p, 0xab, PoolHeap::UsableSize(p));
        heap.Free(p);
    }
}

// What is freed is handed out again for the same class: a warm heap asks the system for nothing more.
TEST(PoolHeap, AWarmHeapTakesNothingFromTheSystem) {
    PoolHeap heap;
    std::vector<void*> blocks;
    for (size_t n = 1; n < 70000; n = n * 3 + 1) blocks.push_back(heap.Allocate(n));
    const auto warm = heap.SystemAllocations();
    EXPECT_EQ(warm, blocks.size());
    for (void* p : blocks) heap.Free(p);
    for (int round = 0; round < 3; ++round) {
        std::vector<void*> again;
        for (size_t n = 1; n < 70000; n = n * 3 + 1) again.push_back(heap.Allocate(n));
        for (void* p : again) heap.Free(p);
    }
    EXPECT_EQ(heap.SystemAllocations(), warm);
    // A size of a class not seen yet does take a block.
    void* fresh = heap.Allocate(500000);
    EXPECT_EQ(heap.SystemAllocations(), warm + 1);
    heap.Free(fresh);
}

// Blocks past the largest class are not kept: each one comes from the system and goes back to it.
TEST(PoolHeap, HugeBlocksAreNotKept) {
    PoolHeap heap;
    for (int i = 0; i < 3; ++i) heap.Free(heap.Allocate(2u << 20));
    EXPECT_EQ(heap.SystemAllocations(), 3u);
    EXPECT_EQ(heap.Allocate(SIZE_MAX), nullptr);
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 8), nullptr);
}

TEST(PoolHeap, ReallocateKeepsTheBytesAndStaysWhileItFits) {
    PoolHeap heap;
    struct Case {
        size_t from, to;
        bool samePlace;
    };
    const Case cases[] = {
        {10, 16, true},           // same class
        {100, 110, true},         // same class (112 bytes of room)
        {100, 200, false},        // grows into the next class
        {1000, 20, false},        // a shrink to a much smaller class gives the room back
        {5000, 3u << 20, false},  // into an unpooled block
        {3u << 20, 64, false},    // and back
    };
    for (const Case& c : cases) {
        auto* p = static_cast<unsigned char*>(heap.Allocate(c.from));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < c.from; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
        auto* q = static_cast<unsigned char*>(heap.Reallocate(p, c.to));
        ASSERT_NE(q, nullptr) << c.from << " -> " << c.to;
        EXPECT_EQ(q == p, c.samePlace) << c.from << " -> " << c.to;
        EXPECT_GE(PoolHeap::UsableSize(q), c.to);
        const size_t kept = c.from < c.to ? c.from : c.to;
        for (size_t i = 0; i < kept; ++i) {
            ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + 1)) << c.from << " -> " << c.to << " at " << i;
        }
        heap.Free(q);
    }
    void* fromNothing = heap.Reallocate(nullptr, 40);
    EXPECT_GE(PoolHeap::UsableSize(fromNothing), 40u);
    // A failed growth leaves the old block as it was.
    auto* keep = static_cast<char*>(heap.Reallocate(fromNothing, 8));
    std::strcpy(keep, "kept");
    EXPECT_EQ(heap.Reallocate(keep, SIZE_MAX), nullptr);
    EXPECT_STREQ(keep, "kept");
    heap.Free(keep);
    heap.Free(nullptr);
}

}  // namespace
}  // namespace pf
