#include "ui/graphics/ImageBitmap.hpp"

#include <stdexcept>

namespace orv::ui::graphics {

namespace {
constexpr long long MAX_PIXELS = 1ll << 28;

size_t checkedArea(int width, int height) {
    if (width < 0 || height < 0)
        throw std::invalid_argument("Image dimensions must be non-negative");
    if (static_cast<long long>(width) * height > MAX_PIXELS)
        throw std::invalid_argument("Image is too large");
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}
}  // namespace

ImageBitmap::ImageBitmap(int width, int height, Color fill) : width_(width), height_(height) {
    size_t area = checkedArea(width, height);
    pixels_.resize(area * 4);  // all zero: transparent black, what a canvas starts as (a window's million pixels)
    if (fill == Color::TRANSPARENT)
        return;
    for (size_t i = 0; i < area; ++i) {
        pixels_[i * 4] = fill.red();
        pixels_[i * 4 + 1] = fill.green();
        pixels_[i * 4 + 2] = fill.blue();
        pixels_[i * 4 + 3] = fill.alpha();
    }
}

ImageBitmap::ImageBitmap(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {
    if (pixels_.size() != checkedArea(width, height) * 4)
        throw std::invalid_argument("Pixel data does not match the image dimensions");
}

Color ImageBitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("Pixel outside the image");
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return Color::rgba(p[0], p[1], p[2], p[3]);
}

void ImageBitmap::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("Pixel outside the image");
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = c.red();
    p[1] = c.green();
    p[2] = c.blue();
    p[3] = c.alpha();
}

}  // namespace orv::ui::graphics
