#include "playback/decoders/GsfDecoderFactory.hpp"

#include <stdexcept>
#include <string>

#include "platform/text/Trim.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/GsfTags.hpp"
#include "playback/api/Psf.hpp"
#include "playback/api/SourceBundle.hpp"
#include "playback/decoders/GsfDecoder.hpp"
#include "playback/decoders/HeaderText.hpp"
#include "playback/native/MgbaLibrary.hpp"

namespace orv::playback::decoders {

namespace {

constexpr std::size_t ERROR_BUFFER = 256;

native::GsfPlayerPtr openPlayer(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) {
    char error[ERROR_BUFFER] = {};
    native::GsfPlayerPtr player = native::gsf_open(bytes.data(), bytes.size(), sampleRate, error, sizeof error);
    if (player == nullptr) {
        // The song is at fault unless the player's library is missing (a reason of the system's, told as it is).
        const bool noLibrary = native::loadMgba() == nullptr;
        throw api::AudioDecodeException(errorText(error, "The Game Boy Advance song could not be opened"),
                                        noLibrary ? api::FailureKind::OTHER : api::FailureKind::UNREADABLE);
    }
    return player;
}

std::optional<std::int64_t> timeOf(const api::PsfFile& file, std::string_view key) {
    const std::optional<std::string> text = file.tag(key);
    return text ? api::Psf::timeMs(*text) : std::nullopt;
}

}  // namespace

GsfDecoderFactory::GsfDecoderFactory(native::GsfSeekStop seekStop) : seekStop_(std::move(seekStop)) {}

bool GsfDecoderFactory::handles(std::span<const std::uint8_t> bytes) const {
    return api::SourceBundle::holdsGsf(bytes);
}

api::DecoderTrackInfo GsfDecoderFactory::infoOf(std::span<const std::uint8_t> bytes) {
    const std::optional<api::PsfFile> file = api::Psf::read(api::SourceBundle::songOf(bytes));
    if (!file || file->version != api::Psf::GSF_VERSION) {
        throw api::AudioDecodeException("Not a Game Boy Advance music file", api::FailureKind::UNREADABLE);
    }
    std::optional<std::string> title = file->tag("title");
    if (title && api::GsfTags::isGenericTitle(platform::text::trim(*title))) {
        title.reset();
    }
    std::optional<std::int64_t> lengthMs = timeOf(*file, "length");
    if (lengthMs && *lengthMs <= 0) {
        lengthMs.reset();
    }
    return api::DecoderTrackInfo{
        .title = std::move(title),
        .album = file->tag("game"),
        .author = file->tag("artist"),
        .system = std::string(api::GsfTags::SYSTEM),
        .copyright = file->tag("copyright"),
        .comment = file->tag("comment"),
        .lengthMs = lengthMs,
        .introMs = std::nullopt,
        .loopMs = std::nullopt,
        .fadeMs = timeOf(*file, "fade"),
    };
}

std::unique_ptr<api::AudioDecoder> GsfDecoderFactory::open(std::span<const std::uint8_t> bytes,
                                                           std::int32_t sampleRate) {
    api::AudioDecoder::checkSampleRate(sampleRate);
    api::DecoderTrackInfo info = infoOf(bytes);
    native::GsfPlayerPtr player = openPlayer(bytes, sampleRate);
    return std::make_unique<GsfDecoder>(std::move(player), std::move(info), api::PcmFormat{sampleRate, 2}, seekStop_);
}

api::SourceInfo GsfDecoderFactory::probe(std::span<const std::uint8_t> bytes) {
    api::DecoderTrackInfo info = infoOf(bytes);
    if (api::SourceBundle::isBundle(bytes)) {
        openPlayer(bytes, PROBE_RATE);
    }
    return api::SourceInfo{{std::move(info)}};
}

}  // namespace orv::playback::decoders
