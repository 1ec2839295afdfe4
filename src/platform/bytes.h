#pragma once
// An owned run of bytes, the usual holder of a file read whole or in part. Unlike std::string it is not
// zero-filled when made at a size: a read() writes every byte at once, and filling them first cost as much as
// reading them.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace pf {

class Bytes {
public:
    Bytes() = default;
    // `size` bytes whose values are whatever the allocator left: write them all before reading any.
    explicit Bytes(size_t size) : data_(size ? new char[size] : nullptr), size_(size) {}
    explicit Bytes(std::string_view from) : Bytes(from.size()) {
        if (size_ != 0) std::memcpy(data_.get(), from.data(), size_);
    }

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_.get(), size_}; }
    operator std::string_view() const { return view(); }

    // Forgets the bytes past `size` (none when it is not smaller); the block is kept.
    void Shrink(size_t size) { size_ = size < size_ ? size : size_; }
    // Gives the block back.
    void Clear() {
        data_.reset();
        size_ = 0;
    }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
};

}  // namespace pf
