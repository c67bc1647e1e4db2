#include "ui/image/ImageDecoder.hpp"

#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/WithContext.hpp"

#include <png.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <array>
#include <cstring>
#include <string>

namespace orv::ui::image {
namespace {

std::vector<std::uint8_t> allocateWithinLimits(std::uint64_t width, std::uint64_t height, const ImageLimits& limits,
                                               const char* format) {
    if (width == 0 || height == 0) {
        throw ImageDecodeError(std::string(format) + " picture has no pixels");
    }
    if (width > static_cast<std::uint64_t>(limits.maxDimension) ||
        height > static_cast<std::uint64_t>(limits.maxDimension) || width * height > limits.maxPixels) {
        throw ImageDecodeError(std::string(format) + " picture of " + std::to_string(width) + "x" +
                               std::to_string(height) + " pixels is over the limit of " +
                               std::to_string(limits.maxDimension) + " pixels a side and " +
                               std::to_string(limits.maxPixels) + " pixels");
    }
    // Both factors are at most maxDimension, which is an int: the product fits in 64 bits.
    return std::vector<std::uint8_t>(width * height * 4);
}

RgbaImage decodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        throw ImageDecodeError(std::string("Damaged PNG picture: ") + image.message);
    }
    std::vector<std::uint8_t> pixels;
    try {
        pixels = allocateWithinLimits(image.width, image.height, limits, "PNG");
    } catch (...) {
        png_image_free(&image);
        throw;
    }
    image.format = PNG_FORMAT_RGBA;
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw ImageDecodeError("Damaged PNG picture: " + message);
    }
    return {static_cast<int>(image.width), static_cast<int>(image.height), std::move(pixels)};
}

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the decoder.
// A premature end of the data is only a warning to libjpeg (it fills the rest with grey); here it is fatal.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    std::array<char, JMSG_LENGTH_MAX> message;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->manager.format_message(info, errors->message.data());
    std::longjmp(errors->jump, 1);
}

void jpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        jpegErrorExit(info);
    }
}

// The libjpeg calls, apart from every C++ object: a jump back to the setjmp here leaves nothing of this
// frame in use. False after a libjpeg error (its text in errors->message); an over-cap picture throws.
bool readJpeg(jpeg_decompress_struct* info, JpegErrors* errors, std::span<const std::uint8_t> bytes,
              const ImageLimits* limits, std::vector<std::uint8_t>* pixels) {
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(info, TRUE);
    *pixels = allocateWithinLimits(info->image_width, info->image_height, *limits, "JPEG");
    info->out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(info);
    const std::size_t stride = std::size_t{info->output_width} * 4;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = pixels->data() + stride * info->output_scanline;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return true;
}

RgbaImage decodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);  // so that destroying it is safe at every point
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.emit_message = jpegMessage;
    errors.message[0] = '\0';
    std::vector<std::uint8_t> pixels;
    bool read = false;
    try {
        read = readJpeg(&info, &errors, bytes, &limits, &pixels);
    } catch (const ImageDecodeError&) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    if (!read) {
        throw ImageDecodeError(std::string("Damaged JPEG picture: ") + errors.message.data());
    }
    return {width, height, std::move(pixels)};
}

RgbaImage decodeWebp(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    int width = 0;
    int height = 0;
    if (WebPGetInfo(bytes.data(), bytes.size(), &width, &height) == 0) {
        throw ImageDecodeError("Damaged WebP picture");
    }
    std::vector<std::uint8_t> pixels =
        allocateWithinLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), limits, "WebP");
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), pixels.data(), pixels.size(), width * 4) == nullptr) {
        throw ImageDecodeError("Damaged WebP picture");
    }
    return {width, height, std::move(pixels)};
}

}  // namespace

std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> bytes) {
    auto startsWith = [&](std::initializer_list<std::uint8_t> signature, std::size_t at = 0) {
        return bytes.size() >= at + signature.size() &&
               std::equal(signature.begin(), signature.end(), bytes.begin() + at);
    };
    if (startsWith({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
        return ImageFormat::PNG;
    }
    if (startsWith({0xFF, 0xD8, 0xFF})) {
        return ImageFormat::JPEG;
    }
    if (startsWith({'R', 'I', 'F', 'F'}) && startsWith({'W', 'E', 'B', 'P'}, 8)) {
        return ImageFormat::WEBP;
    }
    return std::nullopt;
}

RgbaImage decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    switch (sniffImageFormat(bytes).value_or(static_cast<ImageFormat>(-1))) {
        case ImageFormat::PNG:
            return decodePng(bytes, limits);
        case ImageFormat::JPEG:
            return decodeJpeg(bytes, limits);
        case ImageFormat::WEBP:
            return decodeWebp(bytes, limits);
    }
    throw ImageDecodeError("Not a PNG, JPEG or WebP picture");
}

std::optional<RgbaImage> tryDecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    try {
        return decodeImage(bytes, limits);
    } catch (const ImageDecodeError&) {
        return std::nullopt;
    }
}

platform::concurrent::Task<std::optional<RgbaImage>> decodeImageInBackground(std::vector<std::uint8_t> bytes,
                                                                             ImageLimits limits) {
    co_return co_await platform::concurrent::withContext(
        platform::concurrent::Dispatchers::background(),
        [bytes = std::move(bytes), limits] { return tryDecodeImage(bytes, limits); });
}

}  // namespace orv::ui::image
