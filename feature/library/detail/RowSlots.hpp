#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace orv::feature::library::detail {

// A fixed number of slots kept in blocks of up to 256, each block made when a slot in it is first used (a short
// list so takes only the slots it has). Not thread-safe: its owner guards it.
template <typename T>
class RowSlots {
  public:
    explicit RowSlots(std::size_t size) : size_(size) {}

    // Slot i (i < the size), default-made with its block.
    T& operator[](std::size_t i) {
        if (blocks_.empty())
            blocks_.resize((size_ + BLOCK - 1) / BLOCK);
        std::unique_ptr<T[]>& block = blocks_[i / BLOCK];
        if (!block)
            block = std::make_unique<T[]>(std::min(BLOCK, size_ - i / BLOCK * BLOCK));
        return block[i % BLOCK];
    }

  private:
    static constexpr std::size_t BLOCK = 256;
    std::size_t size_;
    std::vector<std::unique_ptr<T[]>> blocks_;
};

}  // namespace orv::feature::library::detail
