#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace orv::playback::native {

// One Game Boy Advance song running on mGBA's core: its program and its library programs assembled into one
// memory image, rendered as 16-bit stereo at a chosen rate, with the song's "volume" tag, a linear fade, the end
// after eight seconds of near-silence, and seeking backed by saved emulator states. Nothing here throws.
// Thread affinity: one thread at a time per player; no lock is taken.
struct GsfPlayer;

struct GsfPlayerCloser {
    void operator()(GsfPlayer* player) const;
};
// Sole owner of a player; its deleter is gsf_close.
using GsfPlayerPtr = std::unique_ptr<GsfPlayer, GsfPlayerCloser>;

// Asked between emulated frames during a seek; true stops the seek where it got to.
using GsfSeekStop = std::function<bool()>;

// A started player for `data` (a GSF/miniGSF file, or an "FTSB" bundle: the song first, then the library files
// it names), or null with one English sentence in `error` (cut to errorSize - 1 bytes, always terminated; `error`
// may be null). `data` is only read during the call. `rate` in Hz.
GsfPlayerPtr gsf_open(const std::uint8_t* data, std::uint64_t size, std::int32_t rate, char* error,
                      std::uint64_t errorSize);
// Destroys the core and frees every buffer; null does nothing. GsfPlayerPtr's deleter; call it only on a
// pointer released from its GsfPlayerPtr.
void gsf_close(GsfPlayer* player);
// Back to the song's start with no fade; the saved states stay.
void gsf_restart(GsfPlayer* player);
// Writes exactly frames * 2 interleaved samples, left first; silence once the track has ended.
void gsf_render(GsfPlayer* player, std::int16_t* output, std::int32_t frames);
std::int64_t gsf_position_ms(const GsfPlayer* player);
// Moves to `ms` (negative: 0), from the nearest saved state when that is nearer than the current position.
void gsf_seek(GsfPlayer* player, std::int64_t ms, const GsfSeekStop& stop = {});
// The track fades out linearly from `startMs` over `lengthMs` (negatives as 0) and then ends.
void gsf_set_fade(GsfPlayer* player, std::int64_t startMs, std::int64_t lengthMs);
// Non-zero once the track is over (fade done, or eight seconds of near-silence).
std::int32_t gsf_ended(const GsfPlayer* player);
// Non-zero when restarts and seeks land exactly where a straight run from the song's start does, sample for
// sample, whatever was played before (the saved states keep the sound's buffers too); zero with a library whose
// sound buffers are laid out otherwise, where a seek from a saved state sounds a little apart for a while.
std::int32_t gsf_lands_as_straight_run(const GsfPlayer* player);

}  // namespace orv::playback::native
