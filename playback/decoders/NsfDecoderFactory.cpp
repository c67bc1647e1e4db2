#include "playback/decoders/NsfDecoderFactory.hpp"

#include <array>
#include <optional>

#include "machines/nes/NesMusicMachine.hpp"
#include "machines/nes/NsfFile.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/decoders/HeaderText.hpp"
#include "playback/decoders/KssDecoder.hpp"

namespace orv::playback::decoders {

namespace {

using machines::nes::NesMusicMachine;
using machines::nes::NsfChips;

constexpr std::size_t ERROR_BUFFER_SIZE = 256;
constexpr std::uint8_t OUR_CHIPS = NsfChips::FDS | NsfChips::MMC5 | NsfChips::VRC7;
constexpr const char* UNREADABLE = "The NSF file could not be read";

native::KssPlayerPtr openPlayer(std::span<const std::uint8_t> bytes, std::int32_t rate) {
    std::string why;
    if (!machines::nes::NsfFile::read(bytes, why)) {
        throw api::AudioDecodeException(why, api::FailureKind::UNREADABLE);
    }
    std::array<char, ERROR_BUFFER_SIZE> error{};
    native::KssPlayerPtr player = native::machine_open(NesMusicMachine::opener, bytes.data(), bytes.size(), rate,
                                                       UNREADABLE, error.data(), error.size());
    if (player == nullptr) {
        throw api::AudioDecodeException(errorText(error, UNREADABLE), api::FailureKind::UNREADABLE);
    }
    return player;
}

}  // namespace

bool NsfDecoderFactory::handles(std::span<const std::uint8_t> bytes) const {
    const std::optional<std::uint8_t> chips = machines::nes::nsfChipsOf(bytes);
    return chips && (*chips & OUR_CHIPS) != 0;
}

std::unique_ptr<api::AudioDecoder> NsfDecoderFactory::open(std::span<const std::uint8_t> bytes,
                                                           std::int32_t sampleRate) {
    api::AudioDecoder::checkSampleRate(sampleRate);
    native::KssPlayerPtr player = openPlayer(bytes, sampleRate);
    api::SourceInfo info = GmeDecoderFactory().probe(bytes);
    return std::make_unique<KssDecoder>(std::move(player), api::PcmFormat{sampleRate, 2}, std::move(info.tracks),
                                        seekStop_);
}

api::SourceInfo NsfDecoderFactory::probe(std::span<const std::uint8_t> bytes) {
    openPlayer(bytes, PROBE_RATE);
    return GmeDecoderFactory().probe(bytes);
}

}  // namespace orv::playback::decoders
