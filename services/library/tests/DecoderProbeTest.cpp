/*
 * Checks the inspector that turns a decoder's description of a file into a library soundtrack.
 * Each test hands probeInspector a lambda in place of a real decoder, so the result depends only
 * on what the lambda returns or throws.
 */
#include "services/library/DecoderProbe.hpp"

#include "playback/api/AudioDecodeException.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orv::services::library {
namespace {

using core::catalog::InspectedSoundtrack;
using playback::api::DecoderTrackInfo;
using playback::api::SourceInfo;

TEST(ProbeInspectorTest, GameFromTheFirstTrackAndEveryTracksTimes) {
    DecoderTrackInfo first{.title = "Opening",
                           .album = "Game",
                           .author = "Composer",
                           .system = "NES",
                           .copyright = "1987",
                           .comment = "c",
                           .lengthMs = 90000,
                           .introMs = 1,
                           .loopMs = 2,
                           .fadeMs = 5000};
    DecoderTrackInfo second{.title = std::nullopt,
                            .album = "Other",
                            .author = "Else",
                            .system = "SNES",
                            .lengthMs = std::nullopt,
                            .fadeMs = 100};
    auto inspector = probeInspector([&](std::span<const std::uint8_t>) { return SourceInfo{{first, second}}; });
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    // Game, author and system come from the first track, so the second track's "Other", "Else" and
    // "SNES" appear nowhere. Each track keeps its own title, length and fade, and an absent title
    // or length stays absent instead of borrowing the first track's.
    EXPECT_EQ(inspector->inspect(bytes),
              (InspectedSoundtrack{
                  "Game", "Composer", "NES", {{"Opening", 90000, 5000}, {std::nullopt, std::nullopt, 100}}}));
}

TEST(ProbeInspectorTest, NoneForRefusedFilesAndFilesWithoutTracks) {
    auto refusing = probeInspector([](std::span<const std::uint8_t>) -> SourceInfo {
        throw playback::api::AudioDecodeException("Nothing here plays this kind of file",
                                                  playback::api::FailureKind::UNSUPPORTED);
    });
    EXPECT_EQ(refusing->inspect({}), std::nullopt);
    auto empty = probeInspector([](std::span<const std::uint8_t>) { return SourceInfo{}; });
    EXPECT_EQ(empty->inspect({}), std::nullopt);
    // Only the decoder's refusal means "no soundtrack". Another error has to reach the caller, or
    // a failed read would look like a file without music.
    auto broken = probeInspector([](std::span<const std::uint8_t>) -> SourceInfo { throw std::runtime_error("disk"); });
    EXPECT_THROW(broken->inspect({}), std::runtime_error);
}

}  // namespace
}  // namespace orv::services::library
