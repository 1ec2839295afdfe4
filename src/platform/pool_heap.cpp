/*
 * Serves memory blocks from per-class free lists, falling back to malloc when a list is empty or
 * the size exceeds the largest class. A header in front of each block records its class, so
 * freeing and resizing need only the pointer. Freed pooled blocks go onto their class's list for
 * the next allocation of that class. One mutex guards the lists and the counter, and malloc runs
 * outside it.
 */
#include "platform/pool_heap.h"

#include <cstdlib>
#include <cstring>

namespace pf {
namespace {

// The header before each block: its class, or kUnpooled and the size asked for.
constexpr std::uint32_t kUnpooled = 0xffffffffu;
struct Header {
    std::uint32_t sizeClass;
    std::uint32_t pad;
    std::uint64_t bytes;  // unpooled blocks only
};
static_assert(sizeof(Header) <= PoolHeap::kHeader);

Header* HeaderOf(const void* p) {
    return reinterpret_cast<Header*>(static_cast<char*>(const_cast<void*>(p)) - PoolHeap::kHeader);
}

// The smallest class whose blocks hold n bytes after the header, or -1 when none does.
int ClassFor(std::size_t n) {
    // Subtracting from the limit, not adding to n, keeps a huge n from wrapping past this test.
    if (n > (std::size_t(1) << PoolHeap::kMaxShift) - PoolHeap::kHeader) return -1;
    const std::size_t total = n + PoolHeap::kHeader;
    // For n = 100 the total is 116, so shift stops at 7 (128 bytes): class 2, with 112 usable.
    int shift = PoolHeap::kMinShift;
    while ((std::size_t(1) << shift) < total) ++shift;
    return shift - PoolHeap::kMinShift;
}

std::size_t ClassBytes(int sizeClass) {
    return std::size_t(1) << (sizeClass + PoolHeap::kMinShift);
}

}  // namespace

PoolHeap::~PoolHeap() {
    for (FreeBlock*& head : free_) {
        while (FreeBlock* b = head) {
            head = b->next;
            // List nodes sit in the payload, while malloc's own pointer is kHeader bytes earlier.
            std::free(reinterpret_cast<char*>(b) - kHeader);
        }
    }
}

void* PoolHeap::Allocate(std::size_t n) {
    const int sizeClass = ClassFor(n);
    if (sizeClass < 0) {
        if (n > SIZE_MAX - kHeader) return nullptr;
        void* raw = std::malloc(n + kHeader);
        if (raw == nullptr) return nullptr;
        {
            std::lock_guard lock(mutex_);
            ++systemAllocations_;
        }
        auto* h = static_cast<Header*>(raw);
        h->sizeClass = kUnpooled;
        h->bytes = n;
        return static_cast<char*>(raw) + kHeader;
    }
    void* raw = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (FreeBlock* b = free_[sizeClass]) {
            free_[sizeClass] = b->next;
            raw = reinterpret_cast<char*>(b) - kHeader;
        }
    }
    if (raw == nullptr) {
        raw = std::malloc(ClassBytes(sizeClass));
        if (raw == nullptr) return nullptr;
        std::lock_guard lock(mutex_);
        ++systemAllocations_;
    }
    auto* h = static_cast<Header*>(raw);
    h->sizeClass = std::uint32_t(sizeClass);
    h->bytes = 0;
    return static_cast<char*>(raw) + kHeader;
}

void PoolHeap::Free(void* p) {
    if (p == nullptr) return;
    Header* h = HeaderOf(p);
    if (h->sizeClass == kUnpooled) {
        std::free(h);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    std::lock_guard lock(mutex_);
    // The link overwrites the start of the payload; even the smallest class has 16 bytes there.
    // The header stays intact.
    b->next = free_[h->sizeClass];
    free_[h->sizeClass] = b;
}

void* PoolHeap::Reallocate(void* p, std::size_t n) {
    if (p == nullptr) return Allocate(n);
    // With room 112, n = 100 rounds up to 112 and stays, while n = 40 rounds to 48 and moves. An
    // unpooled block stays only when n equals its recorded size.
    const std::size_t room = UsableSize(p);
    // Kept when its class is the one n would get: a shrink to a smaller class moves, to give the room back.
    if (RoundUp(n) == room) return p;
    void* fresh = Allocate(n);
    if (fresh == nullptr) return nullptr;
    std::memcpy(fresh, p, n < room ? n : room);
    Free(p);
    return fresh;
}

std::size_t PoolHeap::UsableSize(const void* p) {
    if (p == nullptr) return 0;
    const Header* h = HeaderOf(p);
    return h->sizeClass == kUnpooled ? std::size_t(h->bytes) : ClassBytes(int(h->sizeClass)) - kHeader;
}

std::size_t PoolHeap::RoundUp(std::size_t n) {
    const int sizeClass = ClassFor(n);
    return sizeClass < 0 ? n : ClassBytes(sizeClass) - kHeader;
}

std::uint64_t PoolHeap::SystemAllocations() const {
    std::lock_guard lock(mutex_);
    return systemAllocations_;
}

}  // namespace pf
