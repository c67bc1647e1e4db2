#include "core/model/SoundtrackSignatures.hpp"

#include "core/model/SoundtrackFormat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace orv::core::model {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(SoundtrackSignaturesTest, EveryFormatHasAPlainSignatureAndOnlyACompressibleFormatACompressedOne) {
    for (const SoundtrackFormat format : SOUNDTRACK_FORMATS) {
        const auto plain = std::count_if(SOUNDTRACK_SIGNATURES.begin(), SOUNDTRACK_SIGNATURES.end(),
                                         [&](const auto& row) { return row.format == format && !row.compressed; });
        const auto packed = std::count_if(SOUNDTRACK_SIGNATURES.begin(), SOUNDTRACK_SIGNATURES.end(),
                                          [&](const auto& row) { return row.format == format && row.compressed; });
        EXPECT_GE(plain, 1) << format;
        EXPECT_EQ(packed > 0, compressedExtension(format).has_value()) << format;
    }
}

// signatureOf takes the first row that matches; that is only sound while no signature begins another.
TEST(SoundtrackSignaturesTest, NoSignatureBeginsAnother) {
    for (const auto& row : SOUNDTRACK_SIGNATURES) {
        ASSERT_FALSE(row.bytes.empty()) << row.format;
        for (const auto& other : SOUNDTRACK_SIGNATURES) {
            if (&row != &other)
                EXPECT_FALSE(startsWith(other.bytes, row.bytes)) << row.format << " begins " << other.format;
        }
    }
}

TEST(SoundtrackSignaturesTest, TellsTheFormatAndFormOfLeadingBytes) {
    struct Case {
        std::string bytes;
        std::optional<SoundtrackFormat> format;
        bool compressed = false;
    };
    const std::vector<Case> cases{
        {"NESM\x1A\x01", SoundtrackFormat::NSF},
        {"NESM", std::nullopt},
        {"NSFE", SoundtrackFormat::NSFE},
        {"SNES-SPC700 Sound File Data v0.30", SoundtrackFormat::SPC},
        {"SNES-SPC700 Sound File Dat", std::nullopt},
        {"SNES-SPC700", std::nullopt},
        {"GBS\x01", SoundtrackFormat::GBS},
        {"Vgm ", SoundtrackFormat::VGM},
        {"Vgm_", std::nullopt},
        {"\x1F\x8B", SoundtrackFormat::VGM, true},
        {"\x1F\x8B\x08\x00", SoundtrackFormat::VGM, true},
        {"\x1F", std::nullopt},
        {"HESM", SoundtrackFormat::HES},
        {"PSF\x22", SoundtrackFormat::GSF},
        {"PSF\x01", std::nullopt},
        {"SGC\x1A", SoundtrackFormat::SGC},
        {"SGC", std::nullopt},
        {"KSCC" + std::string(12, '\0'), SoundtrackFormat::KSS},
        {"KSSX" + std::string(12, '\0'), SoundtrackFormat::KSS},
        {"KSCC" + std::string(11, '\0'), std::nullopt},
        {" NESM\x1A", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const Bytes bytes = bytesOf(c.bytes);
        const auto found = signatureOf(bytes);
        ASSERT_EQ(found.has_value(), c.format.has_value()) << c.bytes;
        for (const SoundtrackFormat format : SOUNDTRACK_FORMATS) {
            for (const bool compressed : {false, true}) {
                EXPECT_EQ(hasSignatureOf(format, compressed, bytes), format == c.format && compressed == c.compressed)
                    << c.bytes << " as " << format << (compressed ? " compressed" : "");
            }
        }
        if (found) {
            EXPECT_EQ(found->format, *c.format) << c.bytes;
            EXPECT_EQ(found->compressed, c.compressed) << c.bytes;
        }
    }
}

}  // namespace
}  // namespace orv::core::model
