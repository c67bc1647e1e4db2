#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/kss/KssMachine.hpp"

namespace orv::playback::native {

// One saved machine state and the frame it was taken at; `state` is empty in an unused slot.
struct KssSnapshot {
    std::int64_t position = 0;
    std::vector<std::uint8_t> state{};
};

// The native KSS player: one song of an MSX KSS file as 16-bit stereo (the machine's mono output doubled), with
// a linear fade, an end after eight seconds of near-silence, and seeking backed by saved machine states when the
// machine can save them. Plain functions over this handle; they never throw.
// Thread affinity: one thread at a time; takes no lock (kss_open runs under the KSS decoder's open lock).
struct KssPlayer {
    static constexpr std::int32_t CHUNK_FRAMES = 1024;  // most samples the machine makes per call
    static constexpr std::int32_t SNAPSHOT_SLOTS = 16;
    static constexpr std::int32_t SONG_COUNT = 256;

    std::unique_ptr<platform::kss::KssMachine> machine{};
    std::int32_t rate = 0;                            // output rate, Hz
    std::int32_t song = -1;                           // the song started last; -1 before the first start
    std::int64_t position = 0;                        // frames produced since the song started
    std::int64_t fadeStart = -1;                      // frame the fade begins at; -1: no fade
    std::int64_t fadeLength = 0;                      // frames the fade lasts
    std::int64_t silentRun = 0;                       // consecutive frames within -7..7
    std::int32_t ended = 0;                           // 1 once the track is over
    std::array<std::int16_t, CHUNK_FRAMES> buffer{};  // one mono chunk of the machine
    std::array<KssSnapshot, SNAPSHOT_SLOTS> snapshots{};
    std::int32_t snapshotCount = 0;     // slots in use, 0..16, in order of position
    std::int64_t snapshotInterval = 0;  // frames between snapshots: rate * 10 for a new song, doubled at thinning
    std::int32_t stateSize = 0;         // bytes of one machine state; 0 until the first start, or when none
};

// A player on the bytes of a KSS file (`size` bytes at `data`, read during the call only) at `rate` Hz, with
// no song started; the machine is game-music-emu's (platform::kss::GmeKssMachine). Null on failure, with one
// English sentence in `error` (emptied first, cut to fit and NUL-terminated; nothing is written when
// `errorSize` is 0 or `error` is null).
std::unique_ptr<KssPlayer> kss_open(const std::uint8_t* data, std::uint64_t size, std::int32_t rate, char* error,
                                    std::uint64_t errorSize);
// The same over the machine that `opener` makes.
std::unique_ptr<KssPlayer> kss_open_on(const platform::kss::KssMachineOpener& opener, const std::uint8_t* data,
                                       std::uint64_t size, std::int32_t rate, char* error, std::uint64_t errorSize);
// Frees the snapshots, the machine and the player; null does nothing.
void kss_close(std::unique_ptr<KssPlayer> player);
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
// 1 once the track is over (fade end, eight seconds within -7..7, or the machine stopped).
std::int32_t kss_ended(const KssPlayer* player);

}  // namespace orv::playback::native
