// Design note. States: open (handle set) -> closed (handle null; only format, trackCount and close work).
// Within the open state the decoder counts the frames of the current track itself: startTrack sets the count to
// 0, seekTo to the target, render adds what it produced. The fade (set by setFade, kept across seeks and track
// starts until set again) is applied to the rendered samples by that count: full level before its start, a
// linear ramp to silence over its length, silence after it; the track has ended once the count passes the fade's
// end, or when libgme ends it itself.
#include "playback/linux/GmeDecoder.hpp"

#include <gme/gme.h>

#include <algorithm>
#include <limits>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/linux/GmeDecoderFactory.hpp"

namespace orv::playback::linux {

namespace {

constexpr std::int64_t MAX_MS = std::numeric_limits<std::int32_t>::max();

int clampMs(std::int64_t ms) {
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, MAX_MS));
}

void throwOnError(gme_err_t error) {
    if (error != nullptr) {
        throw api::AudioDecodeException(error);
    }
}

}  // namespace

GmeDecoder::GmeDecoder(Music_Emu* handle, std::vector<std::uint8_t> fileBytes, api::PcmFormat format,
                       std::int32_t trackCount)
    : AudioDecoder(format, trackCount), handle_(handle), fileBytes_(std::move(fileBytes)) {}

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
}

void GmeDecoder::renderInto(std::span<std::int16_t> samples) {
    throwOnError(gme_play(handle_, static_cast<int>(samples.size()), samples.data()));
    fade_.apply(samples, 2, frame_);
    frame_ += static_cast<std::int64_t>(samples.size() / 2);
}

void GmeDecoder::seekToMs(std::int64_t positionMs) {
    const int ms = clampMs(positionMs);
    throwOnError(gme_seek(handle_, ms));
    frame_ = msToFrames(ms);
}

void GmeDecoder::setFadeMs(std::int64_t startMs, std::int64_t lengthMs) {
    fade_.setFade(msToFrames(clampMs(startMs)), msToFrames(clampMs(lengthMs)), frame_);
}

void GmeDecoder::startTrackAt(std::int32_t track) {
    throwOnError(gme_start_track(handle_, track));
    frame_ = 0;
}

api::DecoderTrackInfo GmeDecoder::trackInfoOf(std::int32_t track) {
    requireOpen();
    return readTrackInfo(handle_, track);
}

}  // namespace orv::playback::linux
