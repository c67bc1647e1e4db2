#include "playback/linux/KssDecoderFactory.hpp"

#include <array>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/kss/KssMachineChoice.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/Kss.hpp"
#include "playback/linux/HeaderText.hpp"
#include "playback/linux/KssDecoder.hpp"

namespace orv::playback::linux {

namespace {

constexpr std::size_t ERROR_BUFFER_SIZE = 256;

// Held while the native player opens a file, across the whole process.
std::mutex& openLock() {
    static std::mutex lock;
    return lock;
}

// At least 16 bytes, a KSS signature, and the Sega sound-chip flag clear.
bool passesHeaderTest(std::span<const std::uint8_t> bytes) {
    using api::Kss;
    return bytes.size() >= Kss::HEADER_LENGTH &&
           (Kss::startsWith(bytes, Kss::KSCC) || Kss::startsWith(bytes, Kss::KSSX)) &&
           (bytes[Kss::SEGA_CHIP_FLAG_INDEX] & Kss::SEGA_CHIP_FLAG) == 0;
}

}  // namespace

const api::DecoderTrackInfo& KssDecoderFactory::trackInformation() {
    static const api::DecoderTrackInfo info{.system = "MSX"};
    return info;
}

bool KssDecoderFactory::handles(std::span<const std::uint8_t> bytes) const {
    return passesHeaderTest(bytes);
}

std::unique_ptr<native::KssPlayer> KssDecoderFactory::openPlayer(std::span<const std::uint8_t> bytes,
                                                                 std::int32_t sampleRate) {
    if (!passesHeaderTest(bytes)) {
        throw api::AudioDecodeException("Not an MSX music file");
    }
    std::array<char, ERROR_BUFFER_SIZE> error{};
    std::unique_ptr<native::KssPlayer> player;
    {
        std::lock_guard guard(openLock());
        player = native::kss_open_on(platform::kss::openKssMachine, bytes.data(), bytes.size(), sampleRate,
                                     error.data(), error.size());
    }
    if (player == nullptr) {
        throw api::AudioDecodeException(errorText(error, "The MSX music file could not be opened"));
    }
    return player;
}

std::unique_ptr<api::AudioDecoder> KssDecoderFactory::open(std::span<const std::uint8_t> bytes,
                                                           std::int32_t sampleRate) {
    if (sampleRate < LOWEST_SAMPLE_RATE || sampleRate > HIGHEST_SAMPLE_RATE) {
        throw std::invalid_argument("sampleRate " + std::to_string(sampleRate) + " is outside 8000..192000");
    }
    return std::make_unique<KssDecoder>(openPlayer(bytes, sampleRate), api::PcmFormat{sampleRate, 2}, TRACK_COUNT,
                                        seekStop_);
}

api::SourceInfo KssDecoderFactory::probe(std::span<const std::uint8_t> bytes) {
    native::kss_close(openPlayer(bytes, PROBE_RATE));
    return api::SourceInfo{std::vector<api::DecoderTrackInfo>(TRACK_COUNT, trackInformation())};
}

}  // namespace orv::playback::linux
