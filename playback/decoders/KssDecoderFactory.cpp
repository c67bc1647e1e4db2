#include "playback/decoders/KssDecoderFactory.hpp"

#include <array>
#include <mutex>
#include <stdexcept>
#include <string>

#include "machines/msx/KssMachineChoice.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/Kss.hpp"
#include "playback/decoders/HeaderText.hpp"
#include "playback/decoders/KssDecoder.hpp"

namespace orv::playback::decoders {

namespace {

constexpr std::size_t ERROR_BUFFER_SIZE = 256;

// Held while the native player opens a file, across the whole process.
std::mutex& openLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

const api::DecoderTrackInfo& KssDecoderFactory::trackInformation() {
    static const api::DecoderTrackInfo info{.system = "MSX"};
    return info;
}

bool KssDecoderFactory::handles(std::span<const std::uint8_t> bytes) const {
    return api::Kss::isMsxMusic(bytes);
}

native::KssPlayerPtr KssDecoderFactory::openPlayer(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) {
    if (!api::Kss::isMsxMusic(bytes)) {
        throw api::AudioDecodeException("Not an MSX music file", api::FailureKind::UNREADABLE);
    }
    std::array<char, ERROR_BUFFER_SIZE> error{};
    native::KssPlayerPtr player;
    {
        std::lock_guard guard(openLock());
        player = native::kss_open_on(machines::msx::openKssMachine, bytes.data(), bytes.size(), sampleRate,
                                     error.data(), error.size());
    }
    if (player == nullptr) {
        throw api::AudioDecodeException(errorText(error, "The MSX music file could not be opened"),
                                        api::FailureKind::UNREADABLE);
    }
    return player;
}

std::unique_ptr<api::AudioDecoder> KssDecoderFactory::open(std::span<const std::uint8_t> bytes,
                                                           std::int32_t sampleRate) {
    api::AudioDecoder::checkSampleRate(sampleRate);
    return std::make_unique<KssDecoder>(openPlayer(bytes, sampleRate), api::PcmFormat{sampleRate, 2},
                                        std::vector<api::DecoderTrackInfo>(TRACK_COUNT, trackInformation()), seekStop_);
}

api::SourceInfo KssDecoderFactory::probe(std::span<const std::uint8_t> bytes) {
    openPlayer(bytes, PROBE_RATE);
    return api::SourceInfo{std::vector<api::DecoderTrackInfo>(TRACK_COUNT, trackInformation())};
}

}  // namespace orv::playback::decoders
