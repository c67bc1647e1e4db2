#pragma once

#include "ui/image/RgbaImage.hpp"

#include <cstdint>
#include <vector>

namespace orv::ui::image {

// The picture as a PNG file (8-bit RGBA, no interlace). Throws std::invalid_argument when `pixels` does not
// hold width * height * 4 bytes; std::runtime_error when libpng fails.
std::vector<std::uint8_t> encodePng(const RgbaImage& image);

}  // namespace orv::ui::image
