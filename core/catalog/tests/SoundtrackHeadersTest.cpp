/*
 * Checks that startsWith compares a file's first bytes with a complete signature, using short,
 * altered, shifted and empty data against the signature constants of SoundtrackHeaders.
 */
#include "core/catalog/SoundtrackHeaders.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orv::core::catalog {
namespace {

TEST(SoundtrackHeadersTest, StartsWithNeedsTheWholeSignatureAtTheStart) {
    // Shorter than the NSF signature though every byte agrees: the answer has to be false, without
    // reading past the end.
    const std::vector<std::uint8_t> nes3{'N', 'E', 'S'};
    const std::vector<std::uint8_t> hes{'H', 'E', 'S', 'M', 0x00, 0x05};
    const std::vector<std::uint8_t> nsf{'N', 'E', 'S', 'M', 0x1A, 0x01};
    // Differs from the signature in its fifth byte alone, so a comparison of just the four letters
    // would wrongly accept it.
    const std::vector<std::uint8_t> notNsf{'N', 'E', 'S', 'M', 0x1B, 0x01};
    // Holds the HES letters one byte late; a search anywhere in the data would find them.
    const std::vector<std::uint8_t> shifted{0x00, 'H', 'E', 'S', 'M'};
    const std::vector<std::uint8_t> empty;

    EXPECT_FALSE(SoundtrackHeaders::startsWith(nes3, SoundtrackHeaders::NSF_SIGNATURE));
    EXPECT_TRUE(SoundtrackHeaders::startsWith(hes, SoundtrackHeaders::HES_SIGNATURE));
    EXPECT_TRUE(SoundtrackHeaders::startsWith(nsf, SoundtrackHeaders::NSF_SIGNATURE));
    EXPECT_FALSE(SoundtrackHeaders::startsWith(notNsf, SoundtrackHeaders::NSF_SIGNATURE));
    EXPECT_FALSE(SoundtrackHeaders::startsWith(shifted, SoundtrackHeaders::HES_SIGNATURE));
    // An empty signature has no byte that could disagree, so it fits any data, even empty data.
    EXPECT_TRUE(SoundtrackHeaders::startsWith(hes, empty));
    EXPECT_TRUE(SoundtrackHeaders::startsWith(empty, empty));
    EXPECT_FALSE(SoundtrackHeaders::startsWith(empty, SoundtrackHeaders::GZIP_SIGNATURE));
    EXPECT_TRUE(
        SoundtrackHeaders::startsWith(std::vector<std::uint8_t>{0x1F, 0x8B, 0x08}, SoundtrackHeaders::GZIP_SIGNATURE));
    EXPECT_TRUE(SoundtrackHeaders::startsWith(std::vector<std::uint8_t>{'S', 'G', 'C', 0x1A},
                                              SoundtrackHeaders::SGC_SIGNATURE));
    EXPECT_TRUE(SoundtrackHeaders::startsWith(std::vector<std::uint8_t>{'V', 'g', 'm', ' ', 0x50},
                                              SoundtrackHeaders::VGM_SIGNATURE));
}

}  // namespace
}  // namespace orv::core::catalog
