#pragma once

// Shared by the fuzz targets: the first input byte chooses how the rest is cut into the pieces a streaming
// reader's source hands out, so short, odd and page-sized pieces all get explored.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::fuzz {

class Pieces {
  public:
    Pieces(const uint8_t* data, size_t size) {
        if (size > 0) {
            static constexpr size_t SIZES[] = {1, 2, 3, 7, 64, 511, 512, 513, 4096, 65536};
            pieceSize_ = SIZES[data[0] % std::size(SIZES)];
            data_ = data + 1;
            size_ = size - 1;
        }
    }

    // The next piece; empty at the end.
    std::vector<uint8_t> next() {
        const size_t n = std::min(pieceSize_, size_ - at_);
        std::vector<uint8_t> piece(data_ + at_, data_ + at_ + n);
        at_ += n;
        return piece;
    }

    bool atEnd() const { return at_ == size_; }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
    size_t pieceSize_ = 1;
};

}  // namespace orv::fuzz
