#pragma once

#include <cstdint>
#include <functional>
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
    // `seekStop` (may be empty) is asked between pieces of a seek that plays up to its target: true ends the seek
    // where it got to.
    GmeDecoder(Music_Emu* handle, std::vector<std::uint8_t> fileBytes, api::PcmFormat format, std::int32_t trackCount,
               bool runsYm2612, std::function<bool()> seekStop = {});
    ~GmeDecoder() override;

    // libgme's track start resets the emulator and its buffers, and the frame count starts at 0 (the fade is the
    // one set last). Not so its YM2612, which still plays what it played before a start: for a file that runs it
    // a start opens the file again in a fresh emulator.
    bool startForgetsRenders() const override { return true; }
    // A seek lands where the same seek right after a start of the track would. Most files start the track again
    // and skip from its start (libgme's muted skip takes about 20-35 ms of CPU to 5 minutes: NSF, GBS, HES,
    // SN76489 VGM). An SPC, and a file that runs the YM2612, seek by playing up to the target, from a fresh start
    // of the track when going back, and land where a straight run does: libgme's own SPC seek asserts, and its
    // YM2612 costs as much skipped as played (18-27 s to 5 minutes), so playing on from where the decoder stands
    // costs a forward seek no more than libgme's skip and lands on the straight run instead of beside it. A file
    // that runs the YM2612 keeps a second emulator, the one its last seek left, and goes on from whichever of the
    // two stands nearest before the target.
    bool seekForgetsRenders() const override { return true; }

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
    // Starts `track`, in a fresh emulator of the file for one that runs the YM2612.
    void beginTrack(std::int32_t track);
    // A new emulator of the file with `track` started; the caller owns it. Throws what libgme reports.
    Music_Emu* freshEmulator(std::int32_t track);
    void dropParked();

    Music_Emu* handle_;
    std::vector<std::uint8_t> fileBytes_;
    std::int64_t frame_ = 0;  // frames rendered since the track started (or since the seek target)
    std::int32_t track_ = 0;  // the track last started
    // A file that runs the YM2612: the emulator the last seek left, of track_, and the frames it has rendered.
    Music_Emu* parked_ = nullptr;
    std::int64_t parkedFrame_ = 0;
    bool runsYm2612_;  // see the constructor
    bool isSpc_;       // seeks by playing up to the target
    std::function<bool()> seekStop_;
    native::TrackEnd fade_;  // kept across seeks and track starts until set again
};

}  // namespace orv::playback::decoders
