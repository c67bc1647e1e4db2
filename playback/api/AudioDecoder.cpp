/*
 * Holds the checks in front of the decoder hooks: the public calls test the track number and the
 * closed state, raise negative times to 0 and then hand over to the virtual function that does the
 * work. Bad arguments from the caller's code throw std::invalid_argument, while a bad track or a
 * closed decoder throws AudioDecodeException with its kind.
 */
#include "playback/api/AudioDecoder.hpp"

#include <algorithm>
#include <stdexcept>

#include "playback/api/AudioDecodeException.hpp"

namespace orv::playback::api {

void AudioDecoder::checkSampleRate(std::int32_t sampleRate) {
    if (sampleRate < LOWEST_SAMPLE_RATE || sampleRate > HIGHEST_SAMPLE_RATE) {
        throw std::invalid_argument("sampleRate " + std::to_string(sampleRate) + " is outside 8000..192000");
    }
}

void AudioDecoder::throwClosed() {
    throw AudioDecodeException("Decoder is closed", FailureKind::PLAYER_STOPPED);
}

std::string AudioDecoder::outOfRange(std::int32_t track) const {
    return "Track " + std::to_string(track) + " is out of range (0 until " + std::to_string(trackCount_) + ")";
}

void AudioDecoder::checkTrack(std::int32_t track) const {
    if (track < 0 || track >= trackCount_) {
        throw AudioDecodeException(outOfRange(track), FailureKind::NO_SUCH_TRACK);
    }
}

void AudioDecoder::close() {
    if (!closed_) {
        // Set before the hook runs, so closePlayer is not called again even if it throws; inside
        // it, requireOpen already refuses.
        closed_ = true;
        closePlayer();
    }
}

void AudioDecoder::throwCountExceeds(std::int32_t sampleCount, std::size_t bufferSize) {
    throw std::invalid_argument("sampleCount " + std::to_string(sampleCount) + " exceeds buffer of " +
                                std::to_string(bufferSize));
}

void AudioDecoder::seekTo(std::int64_t positionMs) {
    requireOpen();
    seekToMs(std::max<std::int64_t>(positionMs, 0));
}

void AudioDecoder::setFade(std::int64_t startMs, std::int64_t lengthMs) {
    requireOpen();
    setFadeMs(std::max<std::int64_t>(startMs, 0), std::max<std::int64_t>(lengthMs, 0));
}

void AudioDecoder::startTrack(std::int32_t track) {
    checkTrack(track);
    requireOpen();
    startTrackAt(track);
}

DecoderTrackInfo AudioDecoder::trackInfo(std::int32_t track) {
    checkTrack(track);
    // No requireOpen here, unlike startTrack, so the hook can be reached on a closed decoder.
    return trackInfoOf(track);
}

}  // namespace orv::playback::api
