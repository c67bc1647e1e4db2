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
#include <stdexcept>
#include <string>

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
    : handle_(handle), fileBytes_(std::move(fileBytes)), format_(format), trackCount_(trackCount) {}

GmeDecoder::~GmeDecoder() {
    close();
}

Music_Emu* GmeDecoder::openHandle() const {
    if (handle_ == nullptr) {
        throw api::AudioDecodeException("Decoder is closed");
    }
    return handle_;
}

void GmeDecoder::checkTrack(std::int32_t track) const {
    if (track < 0 || track >= trackCount_) {
        throw api::AudioDecodeException("Track " + std::to_string(track) + " is out of range (0 until " +
                                        std::to_string(trackCount_) + ")");
    }
}

std::int64_t GmeDecoder::msToFrames(std::int64_t ms) const {
    return ms * format_.sampleRate / 1000;
}

std::int64_t GmeDecoder::positionMs() const {
    openHandle();
    return frame_ * 1000 / format_.sampleRate;
}

bool GmeDecoder::trackEnded() const {
    Music_Emu* handle = openHandle();
    const bool fadeDone = fadeStartFrame_ >= 0 && frame_ >= fadeStartFrame_ + fadeFrames_;
    return fadeDone || gme_track_ended(handle) != 0;
}

void GmeDecoder::close() {
    if (handle_ != nullptr) {
        gme_delete(handle_);
        handle_ = nullptr;
    }
}

std::int32_t GmeDecoder::render(std::span<std::int16_t> buffer, std::int32_t sampleCount) {
    if (sampleCount < 0 || static_cast<std::size_t>(sampleCount) > buffer.size()) {
        throw std::invalid_argument("sampleCount " + std::to_string(sampleCount) + " exceeds buffer of " +
                                    std::to_string(buffer.size()));
    }
    if (sampleCount < 2) {
        return 0;
    }
    Music_Emu* handle = openHandle();
    const std::int32_t count = sampleCount & ~1;
    throwOnError(gme_play(handle, count, buffer.data()));
    applyFade(buffer.first(static_cast<std::size_t>(count)));
    frame_ += count / 2;
    return count;
}

void GmeDecoder::applyFade(std::span<std::int16_t> samples) {
    const auto frames = static_cast<std::int64_t>(samples.size() / 2);
    if (fadeStartFrame_ < 0 || frame_ + frames <= fadeStartFrame_) {
        return;
    }
    const std::int64_t fadeEnd = fadeStartFrame_ + fadeFrames_;
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int64_t f = frame_ + i;
        if (f < fadeStartFrame_) {
            continue;
        }
        const float level = f >= fadeEnd ? 0.0f : static_cast<float>(fadeEnd - f) / static_cast<float>(fadeFrames_);
        const auto index = static_cast<std::size_t>(2 * i);
        samples[index] = static_cast<std::int16_t>(static_cast<float>(samples[index]) * level);
        samples[index + 1] = static_cast<std::int16_t>(static_cast<float>(samples[index + 1]) * level);
    }
}

void GmeDecoder::seekTo(std::int64_t positionMs) {
    Music_Emu* handle = openHandle();
    const int ms = clampMs(positionMs);
    throwOnError(gme_seek(handle, ms));
    frame_ = msToFrames(ms);
}

void GmeDecoder::setFade(std::int64_t startMs, std::int64_t lengthMs) {
    openHandle();
    fadeStartFrame_ = msToFrames(clampMs(startMs));
    fadeFrames_ = msToFrames(clampMs(lengthMs));
}

void GmeDecoder::startTrack(std::int32_t track) {
    checkTrack(track);
    Music_Emu* handle = openHandle();
    throwOnError(gme_start_track(handle, track));
    frame_ = 0;
}

api::DecoderTrackInfo GmeDecoder::trackInfo(std::int32_t track) {
    checkTrack(track);
    return readTrackInfo(openHandle(), track);
}

}  // namespace orv::playback::linux
