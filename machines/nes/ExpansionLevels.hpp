#pragma once

#include <cstdint>

namespace orv::machines::nes {

// How loud each expansion chip's loudest square is against a full-volume APU square (the 2A03's pulse at volume
// 15), peak to peak, as measured on Famicoms: the figures of the NESdev wiki's page of each chip (its mixing
// section), which come from the relative-volume survey of bbbradsmith's nes-audio-tests (the db_ probes: a
// full-volume APU square, then the chip's). A chip's output is added to the APU's (each has its own DAC), in
// synthesis units of that ratio times the APU square's.
struct ExpansionLevels {
    // "FDS audio": at master volume 2/2 a full-range wave (0 and 63) at gain 32 is about 2.4 times an APU square.
    static constexpr double FDS = 2.4;
    // "MMC5 audio": its pulses are the APU's, at the APU's volume.
    static constexpr double MMC5 = 1.0;
    // Its 8-bit PCM at 255 against the same square: the chip's DAC spans both pulses at their loudest.
    static constexpr double MMC5_PCM = 2.0;
    // "VRC6 audio": at maximum volume its pulses are roughly equivalent to the 2A03's.
    static constexpr double VRC6 = 1.0;
    // "VRC7 audio": the db_vrc7 pseudo-square (a 2:1 modulator at 50 %, full feedback, full volume) about as loud as
    // the APU square, in RMS. VRC7_GAIN is the FM's gain (see chips::withGain) that gives it: at GAIN_UNITY our FM
    // plays that probe's pseudo-square 3.30 dB over the probe's APU square, and 4096 * 10^(-3.30 / 20) = 2801.
    static constexpr double VRC7 = 1.0;
    // The NES 2.0 header's submappers of the Namco 163 (the NESdev wiki's "NES 2.0 submappers"): the boards' resistors
    // make the chip 11 to 19.5 dB louder than the APU; the usual board, 11 to 13 dB. 12 dB for its one-channel
    // full-volume square (samples 0 and 15 at volume 15: N163_SQUARE_STEPS steps of sample times volume).
    static constexpr double N163 = 3.98;
    static constexpr std::int32_t N163_SQUARE_STEPS = 15 * 15;
    // "Sunsoft 5B audio": its square at volume 12 (the db_5b probe's) about as loud as the APU square; its steps
    // are the YM2149F's, about 3 dB each.
    static constexpr double SUNSOFT_5B = 1.0;
    static constexpr std::int32_t VRC7_GAIN = 2801;
};

}  // namespace orv::machines::nes
