#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "playback/api/AudioDecoder.hpp"
#include "playback/native/TrackEnd.hpp"

struct Music_Emu;

namespace orv::playback::decoders {

// One file open in game-music-emu. libgme's own playback limit is switched off: the decoder keeps its own
// frame position and applies the fade itself (native::TrackEnd: linear, from the fade start down to silence at
// its end). Seek and fade times are clamped into 0..2147483647 ms; a closed decoder gives no track information.
// Thread affinity: one thread at a time (the decoder thread); takes no lock.
class GmeDecoder final : public api::AudioDecoder {
  public:
    // Takes sole ownership of `handle` (freed by close() or the destructor) and of `fileBytes`, which libgme
    // reads in place for as long as the handle lives.
    // `runsYm2612`: libgme may run its YM2612 for the file (a VGM that clocks it).
    GmeDecoder(Music_Emu* handle, std::vector<std::uint8_t> fileBytes, api::PcmFormat format, std::int32_t trackCount,
               bool runsYm2612);
    ~GmeDecoder() override;

    // libgme's track start resets the emulator and its buffers, and the frame count starts at 0 (the fade is the
    // one set last). Not so its YM2612: what it played before a start is still heard after it.
    bool startForgetsRenders() const override { return !runsYm2612_; }
    // A seek starts the track again and skips from its start, so it lands where the same seek right after a track
    // start would. (libgme's own forward seek skips on from where it stands, with its voices muted, so it lands
    // elsewhere.) An SPC's seek, which plays up to its target, lands where a straight run does and needs no
    // restart. A restart costs what the skip from the start does: libgme's muted skip takes about 20-35 ms of CPU
    // to 5 minutes (NSF, GBS, HES, SN76489 VGM), but its YM2612 costs as much skipped as played (18-27 s to 5
    // minutes) and its start does not forget, so a VGM that runs one seeks on from where it stands.
    bool seekForgetsRenders() const override { return !runsYm2612_; }

  private:
    std::int64_t positionMsOf() const override;
    // The own fade has played out, or libgme ended the track (end of data, or long silence).
    bool trackEndedOf() const override;
    void closePlayer() override;
    void renderInto(std::span<std::int16_t> samples) override;
    void seekToMs(std::int64_t positionMs) override;
    void setFadeMs(std::int64_t startMs, std::int64_t lengthMs) override;
    void startTrackAt(std::int32_t track) override;
    api::DecoderTrackInfo trackInfoOf(std::int32_t track) override;

    std::int64_t msToFrames(std::int64_t ms) const;

    Music_Emu* handle_;
    std::vector<std::uint8_t> fileBytes_;
    std::int64_t frame_ = 0;  // frames rendered since the track started (or since the seek target)
    std::int32_t track_ = 0;  // the track last started
    bool runsYm2612_;         // see the constructor
    bool isSpc_;              // seeks by playing up to the target
    native::TrackEnd fade_;   // kept across seeks and track starts until set again
};

}  // namespace orv::playback::decoders
