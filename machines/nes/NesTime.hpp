#pragma once

#include <cstdint>

#include "machines/chips/BandLimitedSynth.hpp"

namespace orv::machines::nes {

// The console's CPU clock against the synthesis's: an NTSC 2A03 runs at the master clock of 21,477,272 Hz over 12,
// half the synthesis's clock (the MSX's master over 6) within a part in ten million, so one CPU cycle is two clocks
// of the synthesis; a PAL 2A07 runs at 26,601,712 Hz over 16. cycleAt(clock) is the first cycle whose clock is at
// or after `clock`, so that a run of the chips to the cycles before it reports every step before `clock`.
struct NesTime {
    static constexpr std::uint32_t NTSC_CPU_HZ = 1789773;
    static constexpr std::uint32_t PAL_CPU_HZ = 1662607;

    bool pal = false;

    std::uint32_t cpuHz() const { return pal ? PAL_CPU_HZ : NTSC_CPU_HZ; }
    std::int64_t clockOf(std::int64_t cycle) const {
        if (!pal) {
            return 2 * cycle;
        }
        // Every step of a PAL chip comes through here: while the product fits 64 bits (for over a month of play),
        // the division is by a constant, which the compiler turns into a multiplication.
        if (cycle >= 0 && static_cast<std::uint64_t>(cycle) <= UINT64_MAX / chips::BandLimitedSynth::CLOCK_HZ) {
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(cycle) * chips::BandLimitedSynth::CLOCK_HZ /
                                             PAL_CPU_HZ);
        }
        return chips::toMachineClock(cycle, PAL_CPU_HZ);
    }
    std::int64_t cycleAt(std::int64_t clock) const {
        return pal ? chips::toChipClock(clock, PAL_CPU_HZ) : (clock + 1) / 2;
    }
};

}  // namespace orv::machines::nes
