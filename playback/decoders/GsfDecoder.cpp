// Design note. States: open (player set) -> closed (player null; only format, trackCount, trackInfo and close
// work, the rest fail with "Decoder is closed"). The player is started when the decoder is made, so render
// plays from the beginning without startTrack; startTrack restarts the song and drops the fade. The position,
// the fade and the end of the track are the player's own.
#include "playback/decoders/GsfDecoder.hpp"

#include "playback/api/AudioDecodeException.hpp"

namespace orv::playback::decoders {

namespace {

std::string oneSong(std::int32_t track) {
    return "Track " + std::to_string(track) + " is out of range: a GSF file is one song";
}

}  // namespace

GsfDecoder::GsfDecoder(native::GsfPlayerPtr player, api::DecoderTrackInfo info, api::PcmFormat format,
                       native::GsfSeekStop seekStop)
    : AudioDecoder(format, 1),
      player_(std::move(player)),
      info_(std::move(info)),
      seekStop_(std::move(seekStop)),
      landsAsStraightRun_(native::gsf_lands_as_straight_run(player_.get()) != 0) {}

void GsfDecoder::checkTrack(std::int32_t track) {
    if (track != 0) {
        throw api::AudioDecodeException(oneSong(track), api::FailureKind::NO_SUCH_TRACK);
    }
}

std::string GsfDecoder::outOfRange(std::int32_t track) const {
    return oneSong(track);
}

std::int64_t GsfDecoder::positionMsOf() const {
    return native::gsf_position_ms(player_.get());
}

bool GsfDecoder::trackEndedOf() const {
    return native::gsf_ended(player_.get()) != 0;
}

void GsfDecoder::closePlayer() {
    player_.reset();
}

void GsfDecoder::renderInto(std::span<std::int16_t> samples) {
    native::gsf_render(player_.get(), samples.data(), static_cast<std::int32_t>(samples.size() / 2));
}

void GsfDecoder::seekToMs(std::int64_t positionMs) {
    native::gsf_seek(player_.get(), positionMs, seekStop_);
}

void GsfDecoder::setFadeMs(std::int64_t startMs, std::int64_t lengthMs) {
    native::gsf_set_fade(player_.get(), startMs, lengthMs);
}

void GsfDecoder::startTrackAt(std::int32_t) {
    native::gsf_restart(player_.get());
}

api::DecoderTrackInfo GsfDecoder::trackInfoOf(std::int32_t) {
    return info_;
}

}  // namespace orv::playback::decoders
