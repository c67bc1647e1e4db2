#pragma once

#include "ui/image/RgbaImage.hpp"

#include "platform/concurrent/Task.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace orv::ui::image {

enum class ImageFormat { PNG, JPEG, WEBP };

// What a decoder accepts. A picture past either cap is refused from its header, before any pixel memory
// is allocated.
struct ImageLimits {
    // Widest and tallest picture, in pixels.
    int maxDimension = 8192;
    // Most pixels (width * height); 2^25 is 128 MiB of RGBA.
    std::uint64_t maxPixels = std::uint64_t{1} << 25;
};

// A picture that cannot be decoded: unknown format, damaged or truncated data, or over a cap.
class ImageDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The format by the file's signature; none for anything else.
std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> bytes);

// Decodes a PNG, JPEG or WebP picture (the format taken from its signature) to RGBA8. Throws
// ImageDecodeError with a plain English reason. Any thread; nothing shared.
RgbaImage decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});

// The same, none instead of an error.
std::optional<RgbaImage> tryDecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});

// Decodes on the background pool and resumes on the caller's dispatcher; none for a picture that does not
// decode. For composition, which must not block the main thread on a large picture.
platform::concurrent::Task<std::optional<RgbaImage>> decodeImageInBackground(std::vector<std::uint8_t> bytes,
                                                                             ImageLimits limits = {});

}  // namespace orv::ui::image
