/*
 * Turns an RGBA picture into the bytes of a PNG file with libpng's simplified write API, run
 * twice: once to learn the size, once to fill the buffer.
 */
#include "ui/image/PngEncoder.hpp"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace orv::ui::image {

std::vector<std::uint8_t> encodePng(const RgbaImage& image) {
    // The sides are widened before multiplying, so a large picture's byte count is not computed in
    // int.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        throw std::invalid_argument("Pixels do not match a picture of " + std::to_string(image.width) + "x" +
                                    std::to_string(image.height));
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the bytes needed, in size; the row stride of 0 means
    // rows without padding.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("Could not encode PNG: ") + png.message);
    }
    std::vector<std::uint8_t> out(size);
    if (png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("Could not encode PNG: ") + png.message);
    }
    // The second call leaves in size the bytes it wrote.
    out.resize(size);
    return out;
}

}  // namespace orv::ui::image
