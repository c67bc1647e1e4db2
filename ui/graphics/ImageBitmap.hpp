#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/graphics/Color.hpp"

namespace orv::ui::graphics {

// Pixels in RGBA8 order (straight alpha), rows top to bottom without padding.
class ImageBitmap {
  public:
    ImageBitmap() = default;
    // Throws std::invalid_argument for negative sizes or a pixel count past 2^28.
    ImageBitmap(int width, int height, Color fill = Color::TRANSPARENT);
    // `rgba` must hold width * height * 4 bytes.
    ImageBitmap(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    std::span<const uint8_t> rgba() const { return pixels_; }
    std::span<uint8_t> rgba() { return pixels_; }
    bool operator==(const ImageBitmap&) const = default;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace orv::ui::graphics
