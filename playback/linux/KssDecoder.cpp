// Design note. States: open (player set; no song until startTrack, silence meanwhile) -> closed (player null;
// only format, trackCount, trackInfo and close work, the rest fail with "Decoder is closed"). Song, position,
// fade and end all live in the native player; the decoder checks arguments and turns its results into failures.
#include "playback/linux/KssDecoder.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/linux/KssDecoderFactory.hpp"

namespace orv::playback::linux {

KssDecoder::KssDecoder(std::unique_ptr<native::KssPlayer> player, api::PcmFormat format, std::int32_t trackCount,
                       native::KssSeekStop seekStop)
    : player_(std::move(player)), format_(format), trackCount_(trackCount), seekStop_(std::move(seekStop)) {}

KssDecoder::~KssDecoder() {
    close();
}

native::KssPlayer* KssDecoder::openPlayer() const {
    if (player_ == nullptr) {
        throw api::AudioDecodeException("Decoder is closed");
    }
    return player_.get();
}

void KssDecoder::checkTrack(std::int32_t track) const {
    if (track < 0 || track >= trackCount_) {
        throw api::AudioDecodeException("Track " + std::to_string(track) + " is out of range (0 until " +
                                        std::to_string(trackCount_) + ")");
    }
}

std::int64_t KssDecoder::positionMs() const {
    return native::kss_position_ms(openPlayer());
}

bool KssDecoder::trackEnded() const {
    return native::kss_ended(openPlayer()) != 0;
}

void KssDecoder::close() {
    if (player_ != nullptr) {
        native::kss_close(std::move(player_));
        player_ = nullptr;
    }
}

std::int32_t KssDecoder::render(std::span<std::int16_t> buffer, std::int32_t sampleCount) {
    if (sampleCount < 0 || static_cast<std::size_t>(sampleCount) > buffer.size()) {
        throw std::invalid_argument("sampleCount " + std::to_string(sampleCount) + " exceeds buffer of " +
                                    std::to_string(buffer.size()));
    }
    if (sampleCount < 2) {
        return 0;
    }
    native::kss_render(openPlayer(), buffer.data(), sampleCount / 2);
    return sampleCount & ~1;
}

void KssDecoder::seekTo(std::int64_t positionMs) {
    native::kss_seek(openPlayer(), std::max<std::int64_t>(positionMs, 0), seekStop_);
}

void KssDecoder::setFade(std::int64_t startMs, std::int64_t lengthMs) {
    native::kss_set_fade(openPlayer(), std::max<std::int64_t>(startMs, 0), std::max<std::int64_t>(lengthMs, 0));
}

void KssDecoder::startTrack(std::int32_t track) {
    checkTrack(track);
    if (native::kss_start(openPlayer(), track) == 0) {
        throw api::AudioDecodeException("Song " + std::to_string(track) + " could not be started");
    }
}

api::DecoderTrackInfo KssDecoder::trackInfo(std::int32_t track) {
    checkTrack(track);
    return KssDecoderFactory::trackInformation();
}

}  // namespace orv::playback::linux
