// Design note. States: open (player set) -> closed (player null; only format, trackCount, trackInfo and close
// work, the rest fail with "Decoder is closed"). The player is started when the decoder is made, so render
// plays from the beginning without startTrack; startTrack restarts the song and drops the fade. The position,
// the fade and the end of the track are the player's own.
#include "playback/linux/GsfDecoder.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "playback/api/AudioDecodeException.hpp"

namespace orv::playback::linux {

GsfDecoder::GsfDecoder(native::GsfPlayerPtr player, api::DecoderTrackInfo info, api::PcmFormat format,
                       native::GsfSeekStop seekStop)
    : player_(std::move(player)), info_(std::move(info)), format_(format), seekStop_(std::move(seekStop)) {}

native::GsfPlayer* GsfDecoder::openPlayer() const {
    if (player_ == nullptr) {
        throw api::AudioDecodeException("Decoder is closed");
    }
    return player_.get();
}

void GsfDecoder::checkTrack(std::int32_t track) {
    if (track != 0) {
        throw api::AudioDecodeException("Track " + std::to_string(track) + " is out of range: a GSF file is one song");
    }
}

std::int64_t GsfDecoder::positionMs() const {
    return native::gsf_position_ms(openPlayer());
}

bool GsfDecoder::trackEnded() const {
    return native::gsf_ended(openPlayer()) != 0;
}

void GsfDecoder::close() {
    player_.reset();
}

std::int32_t GsfDecoder::render(std::span<std::int16_t> buffer, std::int32_t sampleCount) {
    if (sampleCount < 0 || static_cast<std::size_t>(sampleCount) > buffer.size()) {
        throw std::invalid_argument("sampleCount " + std::to_string(sampleCount) + " exceeds buffer of " +
                                    std::to_string(buffer.size()));
    }
    if (sampleCount < 2) {
        return 0;
    }
    native::gsf_render(openPlayer(), buffer.data(), sampleCount / 2);
    return sampleCount & ~1;
}

void GsfDecoder::seekTo(std::int64_t positionMs) {
    native::gsf_seek(openPlayer(), std::max<std::int64_t>(positionMs, 0), seekStop_);
}

void GsfDecoder::setFade(std::int64_t startMs, std::int64_t lengthMs) {
    native::gsf_set_fade(openPlayer(), std::max<std::int64_t>(startMs, 0), std::max<std::int64_t>(lengthMs, 0));
}

void GsfDecoder::startTrack(std::int32_t track) {
    checkTrack(track);
    native::gsf_restart(openPlayer());
}

api::DecoderTrackInfo GsfDecoder::trackInfo(std::int32_t track) {
    checkTrack(track);
    return info_;
}

}  // namespace orv::playback::linux
