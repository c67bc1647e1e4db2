#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "playback/api/SourceInfo.hpp"

namespace orv::playback::api {

// One open music file rendering interleaved 16-bit stereo for one track at a time.
// The public calls are the same for every decoder: they check the arguments and the closed state with the
// sentences below and then call the decoder's own hooks, which see only open decoders and checked arguments.
// Deterministic: two decoders opened from the same bytes at the same rate and given the same calls in the same
// order give the same samples, positions, end flags, track information and failures, whatever the process, thread
// or time. Nothing may depend on a clock, a random source, memory addresses or what another decoder did. The
// helper process relies on it: it renders ahead, and when chunks rendered ahead are dropped it goes on with a twin
// replayed through the same calls (playback/isolated/DecoderTwin.hpp); ReadAheadTest checks it for every decoder of
// the chain, and also what startForgetsRenders() and seekForgetsRenders() promise.
// Thread affinity: not safe for concurrent use; one decoder is driven by one thread.
class AudioDecoder {
  public:
    static constexpr std::int32_t LOWEST_SAMPLE_RATE = 8000;
    static constexpr std::int32_t HIGHEST_SAMPLE_RATE = 192000;

    // Throws std::invalid_argument("sampleRate <rate> is outside 8000..192000") for a rate no decoder opens at.
    static void checkSampleRate(std::int32_t sampleRate);

    virtual ~AudioDecoder() = default;
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // The rate given at opening, 2 channels. Works on a closed decoder too.
    PcmFormat format() const { return format_; }
    // Works on a closed decoder too.
    std::int32_t trackCount() const { return trackCount_; }
    // Position of the rendered stream of the current track, in ms. (This and the other calls a player makes for
    // every chunk are inline.)
    std::int64_t positionMs() const {
        requireOpen();
        return positionMsOf();
    }
    // The current track has played out (fade finished, or the player's own end rule).
    bool trackEnded() const {
        requireOpen();
        return trackEndedOf();
    }
    // Frees the player; the decoder is not used afterwards. A second close does nothing.
    void close();
    // Fills the first samples of `buffer` with interleaved left/right samples and returns how many were written:
    // an even number, 0 when fewer than 2 were asked. `sampleCount` may not exceed the buffer's length
    // (std::invalid_argument "sampleCount <n> exceeds buffer of <size>", checked before the closed state).
    std::int32_t render(std::span<std::int16_t> buffer, std::int32_t sampleCount) {
        if (sampleCount < 0 || static_cast<std::size_t>(sampleCount) > buffer.size()) {
            throwCountExceeds(sampleCount, buffer.size());
        }
        if (sampleCount < 2) {
            return 0;
        }
        requireOpen();
        const std::int32_t count = sampleCount & ~1;
        renderInto(buffer.first(static_cast<std::size_t>(count)));
        return count;
    }
    // A negative position as 0.
    void seekTo(std::int64_t positionMs);
    // The track fades out from `startMs` over `lengthMs` (negative values as 0) and then ends.
    void setFade(std::int64_t startMs, std::int64_t lengthMs);
    // Starts that track from 0 ms; a number outside 0 .. trackCount() - 1 fails (checked before the closed state).
    void startTrack(std::int32_t track);
    // A number outside 0 .. trackCount() - 1 fails; whether a closed decoder answers is the decoder's.
    DecoderTrackInfo trackInfo(std::int32_t track);
    // True when a startTrack that succeeds leaves no trace of the renders before it: everything after it is as if
    // those renders had not been made. The helper process then replays no renders from before it. False unless the
    // decoder says so.
    virtual bool startForgetsRenders() const { return false; }
    // The same for a seekTo that succeeds (it lands where the same seek right after a start of the track would):
    // the helper then keeps no twin beside the decoder while it renders ahead. False unless the decoder says so.
    virtual bool seekForgetsRenders() const { return false; }

  protected:
    AudioDecoder(PcmFormat format, std::int32_t trackCount) : format_(format), trackCount_(trackCount) {}

    bool closed() const { return closed_; }
    // Throws AudioDecodeException("Decoder is closed", PLAYER_STOPPED) once close() has run. Inline: every render
    // asks it.
    void requireOpen() const {
        if (closed_) {
            throwClosed();
        }
    }
    // The sentence for a track number outside 0 .. trackCount() - 1 (thrown as NO_SUCH_TRACK).
    virtual std::string outOfRange(std::int32_t track) const;

    // The hooks: called only while the decoder is open (trackInfoOf also after close; requireOpen refuses there
    // when the decoder cannot answer closed), with the arguments checked and negative times raised to 0.
    virtual std::int64_t positionMsOf() const = 0;
    virtual bool trackEndedOf() const = 0;
    // Called once, by the first close().
    virtual void closePlayer() = 0;
    // Fills all of `samples`: an even count of at least 2.
    virtual void renderInto(std::span<std::int16_t> samples) = 0;
    virtual void seekToMs(std::int64_t positionMs) = 0;
    virtual void setFadeMs(std::int64_t startMs, std::int64_t lengthMs) = 0;
    virtual void startTrackAt(std::int32_t track) = 0;
    virtual DecoderTrackInfo trackInfoOf(std::int32_t track) = 0;

  private:
    [[noreturn]] static void throwClosed();
    [[noreturn]] static void throwCountExceeds(std::int32_t sampleCount, std::size_t bufferSize);
    void checkTrack(std::int32_t track) const;

    PcmFormat format_;
    std::int32_t trackCount_;
    bool closed_ = false;
};

}  // namespace orv::playback::api
