/*
 * Checks the decoder mostly by round trips: a generated gradient is encoded in memory, decoded and
 * compared with the original. The same encoded bytes, cut short, altered or decoded under tight
 * limits, serve the refusal cases, and a hand-built PNG header claims a size too large to
 * generate. The last test runs the background decoder inside a coroutine and checks that it
 * resumes on the main dispatcher.
 */
#include "ui/image/ImageDecoder.hpp"
#include "ui/image/PngEncoder.hpp"

#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "testing/PictureFiles.hpp"
#include "testing/WaitUntil.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace orv::ui::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture whose every pixel differs: red by x, green by y, alpha by both.
RgbaImage gradient(int width, int height, bool opaque = false) {
    RgbaImage image{width, height, Bytes(static_cast<std::size_t>(width * height * 4))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[static_cast<std::size_t>((y * width + x) * 4)];
            // The divisor is at least 1, so a picture one pixel wide does not divide by zero. At
            // width 37, x = 1 gives 255 / 36 = 7 and x = 36 gives 255.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = 128;
            // Alpha stays within 56 to 255, so no pixel is fully transparent, where an encoder may
            // drop the colour and break an exact comparison.
            p[3] = opaque ? 255 : static_cast<std::uint8_t>(255 - (x + y) % 200);
        }
    }
    return image;
}

// JPEG carries no alpha, so callers pass an opaque gradient.
Bytes encodeJpeg(const RgbaImage& image) {
    return orv::testing::jpegOf(image.width, image.height, image.pixels);
}

Bytes encodeWebp(const RgbaImage& image) {
    return orv::testing::webpOf(image.width, image.height, image.pixels);
}

// A PNG of only its signature and header chunk, claiming a size: no pixel data follows.
Bytes pngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    // The checksum starts here, after the signature and the chunk's length field, which it must
    // not cover.
    const std::size_t chunk = out.size();
    for (char c : std::string("IHDR")) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    for (std::uint32_t value : {width, height}) {
        // PNG stores integers with the highest byte first: 60000 becomes 00 00 EA 60.
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    for (std::uint8_t b : {8, 6, 0, 0, 0}) {  // 8-bit RGBA, no interlace
        out.push_back(b);
    }
    // 17 bytes: 4 of chunk type, 8 of width and height, 5 of the remaining header fields.
    const uLong crc = crc32(0, out.data() + chunk, 17);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
    // The start of the pixel data, an empty IDAT chunk: the header is read up to here.
    for (std::uint8_t b : Bytes{0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E}) {
        out.push_back(b);
    }
    return out;
}

// The largest difference in any one channel, alpha included. The loop runs over a's bytes, so b
// must hold at least as many; callers compare the sizes first.
int maxDifference(const RgbaImage& a, const RgbaImage& b) {
    int most = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        most = std::max(most, std::abs(a.pixels[i] - b.pixels[i]));
    }
    return most;
}

TEST(ImageDecoderTest, EachFormatDecodesToRgba) {
    const RgbaImage picture = gradient(37, 21);
    // Equality covers the size and every byte, so both the PNG and the WebP helper have to be
    // lossless for this test.
    EXPECT_EQ(decodeImage(encodePng(picture)), picture);
    EXPECT_EQ(decodeImage(encodeWebp(picture)), picture);
    const RgbaImage opaque = gradient(37, 21, true);
    const RgbaImage jpeg = decodeImage(encodeJpeg(opaque));
    // ASSERT rather than EXPECT: a wrong size ends the test before maxDifference could index past
    // the shorter picture.
    ASSERT_EQ(jpeg.width, 37);
    ASSERT_EQ(jpeg.height, 21);
    EXPECT_LE(maxDifference(jpeg, opaque), 24);  // lossy, but close
    EXPECT_EQ(sniffImageFormat(encodeJpeg(opaque)), ImageFormat::JPEG);
    EXPECT_EQ(sniffImageFormat(encodeWebp(picture)), ImageFormat::WEBP);
    EXPECT_EQ(sniffImageFormat(encodePng(picture)), ImageFormat::PNG);
}

TEST(ImageDecoderTest, PicturesOverACapAreRefusedFromTheirHeader) {
    const RgbaImage picture = gradient(20, 10);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases{
        {"png", encodePng(picture)}, {"jpeg", encodeJpeg(gradient(20, 10, true))}, {"webp", encodeWebp(picture)}};
    for (const Case& c : cases) {
        // The caps are inclusive: 20 x 10 is exactly 20 wide and exactly 200 pixels, and passes.
        EXPECT_NO_THROW(decodeImage(c.bytes, {.maxDimension = 20, .maxPixels = 200})) << c.name;
        // Each set of limits breaks one cap alone: 20 is over 19 while 200 pixels fit in 1000,
        // then 200 is over 199 while both sides fit in 1000.
        for (const ImageLimits limits : {ImageLimits{.maxDimension = 19, .maxPixels = 1000},
                                         ImageLimits{.maxDimension = 1000, .maxPixels = 199}}) {
            try {
                decodeImage(c.bytes, limits);
                ADD_FAILURE() << c.name;
            } catch (const ImageDecodeError& error) {
                // The text is checked too, so a picture refused for some other reason does not
                // pass as a refusal by size.
                EXPECT_NE(std::string(error.what()).find("20x10 pixels is over the limit"), std::string::npos)
                    << error.what();
            }
        }
    }
    // A header claiming 60000 x 60000 (14 GB of RGBA) with no data behind it: refused as too large, which
    // happens before any pixel memory; a decoder that allocated first would fail on the missing data.
    try {
        decodeImage(pngHeaderClaiming(60000, 60000));
        ADD_FAILURE();
    } catch (const ImageDecodeError& error) {
        EXPECT_NE(std::string(error.what()).find("over the limit"), std::string::npos) << error.what();
    }
}

TEST(ImageDecoderTest, TruncatedOrDamagedDataGivesNone) {
    const RgbaImage picture = gradient(33, 17);
    for (const Bytes& whole : {encodePng(picture), encodeJpeg(gradient(33, 17, true)), encodeWebp(picture)}) {
        // A PNG cut inside its closing IEND chunk still holds every pixel and decodes; cut anywhere before, none.
        const std::size_t end = whole[1] == 'P' ? whole.size() - 12 : whole.size();
        // The step grows with the length: every cut up to 16 bytes is tried, then every second,
        // then every third from 32 on, which keeps long files quick.
        for (std::size_t length = 0; length < end; length += 1 + length / 16) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_FALSE(tryDecodeImage(cut).has_value()) << "format " << static_cast<int>(*sniffImageFormat(whole))
                                                          << " cut at " << length << " of " << whole.size();
        }
    }
    EXPECT_FALSE(tryDecodeImage(Bytes{'G', 'I', 'F', '8', '9', 'a'}).has_value());
    Bytes flipped = encodePng(picture);
    // Inverting one byte in the middle keeps the file's length and signature, so only a check of
    // the content can notice it.
    flipped[flipped.size() / 2] ^= 0xFF;
    EXPECT_FALSE(tryDecodeImage(flipped).has_value());
}

TEST(ImageDecoderTest, EncodingRefusesPixelsThatDoNotFitTheSize) {
    // A 2 x 2 picture needs 16 bytes, so 15 is one short. The 0 x 0 one below does match its byte
    // count and is refused for its sides alone.
    EXPECT_THROW(encodePng({2, 2, Bytes(15)}), std::invalid_argument);
    EXPECT_THROW(encodePng({0, 0, {}}), std::invalid_argument);
}

using ImageDecoderAsyncTest = platform::concurrent::testing::MainThreadTest;

// The parameters are taken by value because they then live in the coroutine's frame; references
// could dangle once it suspends.
platform::concurrent::Task<void> decodeBoth(Bytes good, Bytes bad, std::shared_ptr<std::vector<bool>> seen,
                                            std::shared_ptr<platform::concurrent::MainDispatcher> main) {
    const std::optional<RgbaImage> image = co_await decodeImageInBackground(std::move(good));
    // Evaluated after the co_await, so isCurrent() tells where the coroutine was resumed.
    seen->push_back(image.has_value() && image->width == 9 && main->isCurrent());
    seen->push_back(!(co_await decodeImageInBackground(std::move(bad))).has_value());
}

TEST_F(ImageDecoderAsyncTest, DecodingInTheBackgroundResumesOnTheCallersDispatcher) {
    auto seen = std::make_shared<std::vector<bool>>();
    Bytes good = encodePng(gradient(9, 4));
    // The signature, chunk length, type and header data take 8 + 4 + 4 + 13 = 29 bytes, so 30
    // bytes end inside the header's checksum. The copy is made before good is moved away.
    Bytes bad(good.begin(), good.begin() + 30);
    auto job = scope->launch(decodeBoth(std::move(good), std::move(bad), seen, main));
    // The coroutine resumes on the main dispatcher, so this thread has to keep pumping it instead
    // of blocking on the job.
    EXPECT_TRUE(orv::testing::pumpUntil(*main, [&] { return job->isCompleted(); }));
    EXPECT_EQ(*seen, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace orv::ui::image
