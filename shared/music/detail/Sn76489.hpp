#pragma once

#include <cstdint>
#include <vector>

namespace orv::shared::music::detail {

// The Sega PSG's clock on NTSC machines (Master System, Game Gear, Mega Drive), in hertz.
inline constexpr double SN76489_NTSC_CLOCK_HZ = 3579545.0;

// The data bytes that set tone channel 0 to the frequency (clock / (32 * N), N = 1..1023) at full volume and
// silence tone channels 1 and 2 and the noise channel. They are written one by one to the chip's data port.
std::vector<uint8_t> sn76489ToneWrites(double frequencyHz);

}  // namespace orv::shared::music::detail
