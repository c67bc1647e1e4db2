#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "machines/driver/MusicMachine.hpp"

namespace orv::playback::native {

// The native KSS player: one song of an MSX KSS file as 16-bit stereo (the machine's two channels, the same
// samples on both unless a chip pans), with a linear fade, an end after eight seconds of near-silence, and seeking
// backed by saved machine states when the machine can save them. Plain functions over this handle; they never throw.
// Thread affinity: one thread at a time; takes no lock (kss_open runs under the KSS decoder's open lock).
struct KssPlayer;

struct KssPlayerCloser {
    void operator()(KssPlayer* player) const;
};
// Sole owner of a player; its deleter is kss_close.
using KssPlayerPtr = std::unique_ptr<KssPlayer, KssPlayerCloser>;

// A player on the bytes of a KSS file (`size` bytes at `data`, read during the call only) at `rate` Hz, with
// no song started; the machine is game-music-emu's (machines::msx::GmeKssMachine). Null on failure, with one
// English sentence in `error` (emptied first, cut to fit and NUL-terminated; nothing is written when
// `errorSize` is 0 or `error` is null).
KssPlayerPtr kss_open(const std::uint8_t* data, std::uint64_t size, std::int32_t rate, char* error,
                      std::uint64_t errorSize);
// The same over the machine that `opener` makes.
KssPlayerPtr kss_open_on(const machines::driver::MusicMachineOpener& opener, const std::uint8_t* data,
                         std::uint64_t size, std::int32_t rate, char* error, std::uint64_t errorSize);
// A player over the machine that `opener` makes of any file (an SGC or VGM file as well as a KSS file), without
// the KSS header's checks; `unreadable` is the sentence when the opener gives no machine (or there is no data).
KssPlayerPtr machine_open(const machines::driver::MusicMachineOpener& opener, const std::uint8_t* data,
                          std::uint64_t size, std::int32_t rate, std::string_view unreadable, char* error,
                          std::uint64_t errorSize);
// Frees the snapshots, the machine and the player; null does nothing. KssPlayerPtr's deleter; call it only on a
// pointer released from its KssPlayerPtr.
void kss_close(KssPlayer* player);
// 1 when `song` (0..255) started from its beginning with no fade; 0 for any other number, nothing changed.
std::int32_t kss_start(KssPlayer* player, std::int32_t song);
// Writes exactly frames * 2 samples (left, right) to `output`: silence before the first start and after the end.
void kss_render(KssPlayer* player, std::int16_t* output, std::int32_t frames);
// position * 1000 / rate.
std::int64_t kss_position_ms(const KssPlayer* player);
// Asked between emulated chunks of a seek: true stops the seek where it got to (a newer command is waiting).
using KssSeekStop = std::function<bool()>;

// Moves the position to `ms` (negative as 0) and clears the end; the fade stays. Nothing before the first start.
void kss_seek(KssPlayer* player, std::int64_t ms, const KssSeekStop& stop = {});
// The track fades out linearly from `startMs` over `lengthMs` (negative values as 0) and then ends.
void kss_set_fade(KssPlayer* player, std::int64_t startMs, std::int64_t lengthMs);
// Why the machine could not play the current song, when the file is at fault (MusicMachine::failure); empty
// otherwise.
std::string kss_failure(const KssPlayer* player);
// 1 once the track is over (fade end, eight seconds within -7..7, or the machine stopped).
std::int32_t kss_ended(const KssPlayer* player);

}  // namespace orv::playback::native
