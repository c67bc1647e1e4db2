#pragma once

#include <cmath>
#include <cstdint>

#include "machines/chips/BandLimitedSynth.hpp"

// How loud our machines play: the rule every machine of ours follows, and the level of each.
//
// A machine's sound is the sum of its chips, each at its share of the mix (its gain, see withGain): the balance of
// the console's chips, set once for the console and kept. The sum then goes to 16 bits at the machine's output
// level, one gain on the whole mix (BandLimitedSynth's `level`, the same for the stereo sides), so the balance is
// the same at every level. A mix gets the highest level at which the real songs of its chips fit 16 bits:
//   - on full-length renders of real songs through the decoder chain (tools/levels, orveltide-levels), at most
//     0.01 % of the samples past the limiter's knee and at most 1 % of the 100 ms windows changed by the limiter by
//     more than -40 dB against the signal, in every song;
//   - and no lower than that needs: each decibel less takes the mix's songs further below the SN76489's PSG songs,
//     which fit at FULL and play at the level of the other formats' players (the median of their median levels per
//     second is -19.0 dBFS over seven real SN76489 songs; our own SN76489 tune plays at -15.5);
//     the aim is to keep a mix's songs within 6 dB of them.
// The level goes by the chips a file asks for (a KSS file's flags, a VGM file's clocks): the loudest mix those chips
// make in real songs, and a file of more chips no higher than one of fewer, whose music it may play.
// The limiter (limitSample) stays for what is left: the rare over of a song louder than those measured.
// A new machine measures its real songs with orveltide-levels at FULL, takes the level the loudest of them needs
// (the height 0.01 % of its samples pass brought under the knee, then the windows checked), and names it here.
namespace orv::machines::chips::level {

// The sum as the chips give it: the SN76489 alone (the Master System's, Game Gear's and ColecoVision's PSG), and an
// SGC file of the Master System, which does not tell whether it plays the FM unit beside it.
inline constexpr std::int32_t FULL = GAIN_UNITY;

// The MSX's mix with an FM chip in it (the YM2413 of MSX-MUSIC, the Y8950 of MSX-AUDIO; a KSS file flagged for
// either, a VGM file that clocks either), with the PSG and the SCC beside it: -7.5 dB, GAIN_UNITY * 10^(-7.5 / 20).
// At FULL its loudest real songs, a YM2413 rip and an MSX-MUSIC KSS, have 0.01 % of their samples past +3.1 and
// +2.8 dBFS (+4.7 and +3.7 before the YM2413 damped its operators at key on); the rip needs 4.4 dB to keep its
// changed windows under 1 %, but the MSX-MUSIC song's peaks reach the knee in its first minute above -7.0 dB.
inline constexpr std::int32_t MSX_FM = 1727;

// The MSX's PSG and SCC without an FM chip, in a KSS file (which does not tell whether it plays the SCC): -2.0 dB.
// There real PSG and SCC music plays as loud as game-music-emu plays it, unclipped: a real AY and SCC song has 0.01 %
// of its samples past -3.0 dBFS and its median level per second 0.4 dB under game-music-emu's (150 s). An AY song
// made into a KSS file, whose one-sided PSG output goes highest of the songs measured, had 0.01 % of its samples past
// +0.2 dBFS at FULL (-1.8 here).
inline constexpr std::int32_t MSX_PSG_SCC = 3254;

// The same chips in a VGM file of the AY, the SCC or both: -5.5 dB. The VGM player's high-pass (near 8 Hz, the MSX
// machine's near 60 Hz) keeps the slow swings of the PSG's one-sided output, so the same AY song goes 4 dB higher:
// at FULL 0.01 % of its samples past +4.2 dBFS, which 5.2 dB brings to the knee and the 0.3 dB more to a tenth of
// that share. A file with the SCC beside the AY may play as loud an AY part, so it takes the AY's level (its loudest
// real song, an AY and SCC one, is past +0.2 dBFS).
inline constexpr std::int32_t MSX_VGM_PSG_SCC = 2176;

// The Master System with its FM unit in use (a VGM file that clocks the YM2413 beside the SN76489): the YM2413 there
// sits 1 dB below its MSX share, and FM songs of the Master System play the FM unit much as the MSX's do, so the
// MSX's FM level fits them too.
inline constexpr std::int32_t MASTER_SYSTEM_FM = MSX_FM;

// The NES machine (a file that names an expansion chip; one that names none plays on game-music-emu) takes the lowest
// of the levels below that its file's chips ask for (NesMusicMachine::outputLevel); the chips' balance is the
// Famicom's at every level.
// The APU's own level, and the MMC5's and the FDS's beside it: -1.8 dB. The APU's music plays there about as loud as
// the same music in a file that names no chip, on game-music-emu: at FULL the console's mixer, which gives the
// triangle and the noise more than game-music-emu's linear one, put a real homebrew's nine APU songs 0.8 to 1.9 dB over
// it (median level per second, 150 s each; here 1.8 to 0.7 dB under) and the project's two NES tunes 2.1 and 2.0 dB
// over. Those songs leave 6 dB unused before the knee; what bounds the level is the FDS: the one FDS sound at hand, the
// db_fds probe's full-volume wave (a full-range square at master volume 2/2, 7.6 dB over an APU square peak to peak),
// has 0.01 % of its samples past -1.2 dBFS here, and 0.2 dB more would put it past the knee. The MMC5's pulses are the
// APU's.
inline constexpr std::int32_t NES_APU = 3330;

// With the VRC7: -7.5 dB. Its FM sits 11 dB over an APU square, and real music drives six FM channels at once: the
// loudest of eight VRC7 NSFs made from real YM2413 game music has 0.01 % of its samples past -1.5 dBFS here and no
// window changed (150 s). The APU's music in such a file plays 6 dB under the same music in a plain file: any
// louder, and the FM songs would meet the limiter.
inline constexpr std::int32_t NES_VRC7 = 1727;

// A level in decibels.
inline double decibelsOf(std::int32_t level) {
    return 20 * std::log10(static_cast<double>(level) / GAIN_UNITY);
}

}  // namespace orv::machines::chips::level
