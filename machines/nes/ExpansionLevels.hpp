#pragma once

#include <cstdint>

namespace orv::machines::nes {

// How loud each expansion chip's loudest square is against a full-volume APU square (the 2A03's pulse at volume
// 15), as measured on Famicoms. The sources: the NESdev wiki's page of each chip (its mixing section) and the
// relative-volume survey of bbbradsmith's nes-audio-tests (NESdev forum thread 17741: each db_ probe plays a
// full-volume APU square, then the chip's, recorded on consoles with the real cartridges), whose figures the
// NESdev wiki's NSFe page takes as the default levels of its "mixe" chunk. A chip's output is added to the APU's
// (each has its own DAC), in synthesis units of that ratio times the APU square's.
struct ExpansionLevels {
    // "FDS audio": at master volume 2/2 a full-range wave (0 and 63) at gain 32 is about 2.4 times an APU square,
    // peak to peak (+7.6 dB).
    static constexpr double FDS = 2.4;
    // "MMC5 audio": its pulses are the APU's, at the APU's volume (the survey: +1.0 dB on an AV Famicom, +0.05 dB
    // on an HVC-CPU-07).
    static constexpr double MMC5 = 1.0;
    // Its 8-bit PCM at 255 against the same square: the chip's DAC spans both pulses at their loudest.
    static constexpr double MMC5_PCM = 2.0;
    // "VRC6 audio": at maximum volume its pulses are roughly equivalent to the 2A03's (the survey: +0.2 dB and
    // -1.1 dB on two consoles).
    static constexpr double VRC6 = 1.0;
    // The db_vrc7 pseudo-square (a 2:1 modulator at 50 %, full feedback, full volume) against the APU square, in
    // RMS: +11.3 dB on an AV Famicom and +10.9 dB on an HVC-CPU-07 in the survey; the NSFe default, +11 dB.
    // VRC7_GAIN is the FM's gain (see chips::withGain) that gives it: at GAIN_UNITY our FM plays that probe's
    // pseudo-square 3.30 dB over the probe's APU square, and 4096 * 10^((11 - 3.30) / 20) = 9939.
    static constexpr double VRC7 = 3.548;  // +11 dB
    static constexpr std::int32_t VRC7_GAIN = 9939;
    // The NES 2.0 header's submappers of the Namco 163 (the NESdev wiki's "NES 2.0 submappers"): the boards' resistors
    // make the chip 11 to 19.5 dB louder than the APU; the usual board, 11 to 13 dB. 12 dB for its one-channel
    // full-volume square (samples 0 and 15 at volume 15: N163_SQUARE_STEPS steps of sample times volume).
    static constexpr double N163 = 3.98;
    static constexpr std::int32_t N163_SQUARE_STEPS = 15 * 15;
    // The db_5b probe's square at volume 12 (the 5B's amplifier distorts at the loudest volumes, so the survey
    // measured there): 1.3 dB under the APU square on an AV Famicom with the cartridge; the NSFe default, -1.3 dB.
    // The YM2149F's steps above it, about 3 dB each, follow from chips::Psg.
    static constexpr double SUNSOFT_5B = 0.861;  // -1.3 dB
    static constexpr int SUNSOFT_5B_VOLUME = 12;
};

// How high made-up NES music reaches at that balance, for the chips of no real music at hand (the VRC6, the Namco 163
// and the 5B; see NesMusicMachine::outputLevel): the songs of shared::music::loudNesSong (every APU channel at full
// volume, the DMC's kick at full swing, and each expansion chip at its full volume beside them) through the decoder
// chain at the FULL level (orveltide-levels, 48 kHz, a minute each), as the height 0.01 % of their samples pass, in
// 16-bit full scales: the APU's song alone (+0.9 dBFS), and what each chip adds to it (the VRC6 to +4.1, the Namco 163
// to +4.7, the 5B to +6.8 dBFS). Real music drives far less at once: the chips of real music at hand take their levels
// from it (chips/OutputLevel.hpp).
struct MixHeights {
    static constexpr double APU = 1.109;
    static constexpr double VRC6 = 0.494;
    static constexpr double N163 = 0.609;
    static constexpr double SUNSOFT_5B = 1.079;
};

}  // namespace orv::machines::nes
