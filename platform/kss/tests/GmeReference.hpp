#pragma once

#include <gme/gme.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// game-music-emu as the reference the machines' levels are held against.
namespace orv::platform::kss::gmereference {

// The first second of `file`'s first track at `rate` on game-music-emu: interleaved stereo, silent when the file
// does not open (which fails the test).
inline std::vector<std::int16_t> firstSecond(const std::vector<std::uint8_t>& file, std::int32_t rate) {
    Music_Emu* emu = nullptr;
    EXPECT_EQ(gme_open_data(file.data(), static_cast<long>(file.size()), &emu, rate), nullptr);
    std::vector<std::int16_t> stereo(2 * static_cast<std::size_t>(rate));
    if (emu != nullptr) {
        gme_start_track(emu, 0);
        gme_play(emu, static_cast<int>(stereo.size()), stereo.data());
        gme_delete(emu);
    }
    return stereo;
}

}  // namespace orv::platform::kss::gmereference
