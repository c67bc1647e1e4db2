// Design note. States: open (handle set) -> closed (handle null; only format, trackCount and close work).
// Within the open state the decoder counts the frames of the current track itself: startTrack sets the count to
// 0, seekTo to the target, render adds what it produced. The fade (set by setFade, kept across seeks and track
// starts until set again) is applied to the rendered samples by that count: full level before its start, a
// linear ramp to silence over its length, silence after it; the track has ended once the count passes the fade's
// end, or when libgme ends it itself. A seek first starts the track last started again (track 0 before any), so
// that it depends on nothing rendered before it, but for an SPC and a file that runs the YM2612 (see
// GmeDecoder.hpp), whose seeks play up to the target, starting the track again only when going back. libgme's
// track start leaves its YM2612 playing what it played, so for such a file every start of a track is a start in a
// fresh emulator of the file's bytes. Such a file keeps the emulator that its last seek left (parked_, at
// parkedFrame_ of the same track): a later seek goes on from whichever of the two stands nearest before its target,
// so a seek back and then forward again, or forward and back again, plays only the stretch between.
#include "playback/decoders/GmeDecoder.hpp"

#include <gme/gme.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"

namespace orv::playback::decoders {

namespace {

constexpr std::size_t PLAY_PIECE_SAMPLES = 2048;

constexpr std::int64_t MAX_MS = std::numeric_limits<std::int32_t>::max();

int clampMs(std::int64_t ms) {
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, MAX_MS));
}

inline void throwOnError(gme_err_t error) {
    if (error != nullptr) {
        throwGmeError(error);
    }
}

}  // namespace

GmeDecoder::GmeDecoder(Music_Emu* handle, std::vector<std::uint8_t> fileBytes, api::PcmFormat format,
                       std::int32_t trackCount, bool runsYm2612, std::function<bool()> seekStop)
    : AudioDecoder(format, trackCount),
      handle_(handle),
      fileBytes_(std::move(fileBytes)),
      runsYm2612_(runsYm2612),
      isSpc_(gme_type(handle) == gme_spc_type),
      seekStop_(std::move(seekStop)) {}

GmeDecoder::~GmeDecoder() {
    close();
}

std::int64_t GmeDecoder::msToFrames(std::int64_t ms) const {
    return ms * format().sampleRate / 1000;
}

std::int64_t GmeDecoder::positionMsOf() const {
    return frame_ * 1000 / format().sampleRate;
}

bool GmeDecoder::trackEndedOf() const {
    return fade_.fadeOverAt(frame_) || gme_track_ended(handle_) != 0;
}

void GmeDecoder::closePlayer() {
    gme_delete(handle_);
    handle_ = nullptr;
    dropParked();
}

void GmeDecoder::dropParked() {
    gme_delete(parked_);
    parked_ = nullptr;
    parkedFrame_ = 0;
}

Music_Emu* GmeDecoder::freshEmulator(std::int32_t track) {
    Music_Emu* raw = nullptr;
    const gme_err_t opened =
        gme_open_data(fileBytes_.data(), static_cast<long>(fileBytes_.size()), &raw, format().sampleRate);
    std::unique_ptr<Music_Emu, void (*)(Music_Emu*)> fresh(raw, gme_delete);
    throwOnError(opened);
    if (fresh == nullptr) {
        throw api::AudioDecodeException("Game Music Emu could not open the file", api::FailureKind::UNREADABLE);
    }
    gme_set_autoload_playback_limit(fresh.get(), 0);
    throwOnError(gme_start_track(fresh.get(), track));
    return fresh.release();
}

void GmeDecoder::renderInto(std::span<std::int16_t> samples) {
    // libgme's silence look-ahead asserts on a single request larger than its own buffer, so a large render is
    // asked for in pieces (the sound is the same). A pump's chunk is one piece.
    if (samples.size() <= PLAY_PIECE_SAMPLES) {
        throwOnError(gme_play(handle_, static_cast<int>(samples.size()), samples.data()));
        fade_.apply(samples, 2, frame_);
        frame_ += static_cast<std::int64_t>(samples.size() / 2);
        return;
    }
    for (std::size_t at = 0; at < samples.size(); at += PLAY_PIECE_SAMPLES) {
        const std::size_t count = std::min(PLAY_PIECE_SAMPLES, samples.size() - at);
        throwOnError(gme_play(handle_, static_cast<int>(count), samples.data() + at));
    }
    fade_.apply(samples, 2, frame_);
    frame_ += static_cast<std::int64_t>(samples.size() / 2);
}

void GmeDecoder::seekToMs(std::int64_t positionMs) {
    const int ms = clampMs(positionMs);
    if (!isSpc_ && !runsYm2612_) {
        throwOnError(gme_start_track(handle_, track_));
        throwOnError(gme_seek(handle_, ms));
        frame_ = msToFrames(ms);
        return;
    }
    // libgme's own SPC seek asserts inside its resampler at every rate but the chip's, and its YM2612 costs as
    // much skipped as played, so these seek by playing the track up to the target (from its start when going
    // back) and dropping what was played: where a straight run from the start lands, whatever came before.
    const std::int64_t target = msToFrames(ms);
    if (runsYm2612_) {
        // The emulator to go on from: the nearer of the two that stand at or before the target, else a fresh one;
        // the other one is parked.
        const bool parkedFits = parked_ != nullptr && parkedFrame_ <= target;
        if (parkedFits && (frame_ > target || parkedFrame_ > frame_)) {
            std::swap(handle_, parked_);
            std::swap(frame_, parkedFrame_);
        } else if (frame_ > target) {
            Music_Emu* fresh = freshEmulator(track_);
            gme_delete(parked_);
            parked_ = std::exchange(handle_, fresh);
            parkedFrame_ = std::exchange(frame_, 0);
        }
    } else if (target < frame_) {
        beginTrack(track_);
    }
    std::vector<std::int16_t> dropped(PLAY_PIECE_SAMPLES);
    while (frame_ < target) {
        if (seekStop_ && seekStop_()) {
            return;
        }
        const auto frames = std::min<std::int64_t>(target - frame_, PLAY_PIECE_SAMPLES / 2);
        throwOnError(gme_play(handle_, static_cast<int>(frames * 2), dropped.data()));
        frame_ += frames;
    }
}

void GmeDecoder::setFadeMs(std::int64_t startMs, std::int64_t lengthMs) {
    fade_.setFade(msToFrames(clampMs(startMs)), msToFrames(clampMs(lengthMs)), frame_);
}

void GmeDecoder::startTrackAt(std::int32_t track) {
    beginTrack(track);
}

void GmeDecoder::beginTrack(std::int32_t track) {
    // A start that fails leaves the decoder as it was.
    if (runsYm2612_) {
        Music_Emu* fresh = freshEmulator(track);
        gme_delete(handle_);
        handle_ = fresh;
        dropParked();
    } else {
        throwOnError(gme_start_track(handle_, track));
    }
    track_ = track;
    frame_ = 0;
}

api::DecoderTrackInfo GmeDecoder::trackInfoOf(std::int32_t track) {
    requireOpen();
    return readTrackInfo(handle_, track, fileBytes_);
}

}  // namespace orv::playback::decoders
