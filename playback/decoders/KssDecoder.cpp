// Design note. States: open (player set; no song until startTrack, silence meanwhile) -> closed (player null;
// only format, trackCount, trackInfo and close work, the rest fail with "Decoder is closed"). Song, position,
// fade and end all live in the native player; the decoder turns its results into failures.
#include "playback/decoders/KssDecoder.hpp"

#include <string>

#include "playback/api/AudioDecodeException.hpp"

namespace orv::playback::decoders {

KssDecoder::KssDecoder(native::KssPlayerPtr player, api::PcmFormat format, std::vector<api::DecoderTrackInfo> tracks,
                       native::KssSeekStop seekStop)
    : AudioDecoder(format, static_cast<std::int32_t>(tracks.size())),
      player_(std::move(player)),
      tracks_(std::move(tracks)),
      seekStop_(std::move(seekStop)) {}

std::int64_t KssDecoder::positionMsOf() const {
    return native::kss_position_ms(player_.get());
}

bool KssDecoder::trackEndedOf() const {
    return native::kss_ended(player_.get()) != 0;
}

void KssDecoder::closePlayer() {
    player_.reset();
}

void KssDecoder::renderInto(std::span<std::int16_t> samples) {
    native::kss_render(player_.get(), samples.data(), static_cast<std::int32_t>(samples.size() / 2));
}

void KssDecoder::seekToMs(std::int64_t positionMs) {
    native::kss_seek(player_.get(), positionMs, seekStop_);
}

void KssDecoder::setFadeMs(std::int64_t startMs, std::int64_t lengthMs) {
    native::kss_set_fade(player_.get(), startMs, lengthMs);
}

void KssDecoder::startTrackAt(std::int32_t track) {
    if (native::kss_start(player_.get(), track) == 0) {
        throw api::AudioDecodeException("Song " + std::to_string(track) + " could not be started",
                                        api::FailureKind::NO_SUCH_TRACK);
    }
    if (std::string failure = native::kss_failure(player_.get()); !failure.empty()) {
        throw api::AudioDecodeException(failure, api::FailureKind::UNREADABLE);
    }
}

api::DecoderTrackInfo KssDecoder::trackInfoOf(std::int32_t track) {
    return tracks_[static_cast<std::size_t>(track)];
}

}  // namespace orv::playback::decoders
