#pragma once

#include <cstdint>
#include <vector>

namespace orv::ui::image {

// A decoded picture: RGBA8, straight (not premultiplied) alpha, rows top to bottom without padding, so
// `pixels` holds width * height * 4 bytes. The same layout as the canvas's bitmaps.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels{};

    bool operator==(const RgbaImage&) const = default;
};

}  // namespace orv::ui::image
