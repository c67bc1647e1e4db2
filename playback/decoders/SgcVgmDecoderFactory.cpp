#include "playback/decoders/SgcVgmDecoderFactory.hpp"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "core/archive/ZlibGlue.hpp"
#include "machines/sega/SegaMusicMachine.hpp"
#include "machines/vgm/VgmFile.hpp"
#include "machines/vgm/VgmMachine.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/decoders/HeaderText.hpp"
#include "playback/decoders/KssDecoder.hpp"

namespace orv::playback::decoders {

namespace {

using machines::sega::SegaMusicMachine;
using machines::sega::SegaSystem;
using machines::sega::SgcHeader;
using machines::vgm::VgmHeader;
using machines::vgm::VgmMachine;

constexpr std::size_t ERROR_BUFFER_SIZE = 256;
constexpr std::uint8_t GZIP_TEXT = 0x01;
constexpr std::uint8_t GZIP_HEADER_CRC = 0x02;
constexpr std::uint8_t GZIP_EXTRA = 0x04;
constexpr std::uint8_t GZIP_NAME = 0x08;
constexpr std::uint8_t GZIP_COMMENT = 0x10;

bool isSgc(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "SGC\x1A", 4) == 0;
}

bool isGzip(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 18 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 8;
}

// The VGM file that `bytes` are or hold (inflated from a VGZ file), or none.
std::optional<std::vector<std::uint8_t>> vgmOf(std::span<const std::uint8_t> bytes) {
    if (isGzip(bytes)) {
        return gunzip(bytes, SgcVgmDecoderFactory::LARGEST_VGM);
    }
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::string> textOf(const std::string& raw) {
    return decodeHeaderText(std::span<const char>(raw.data(), raw.size()));
}

const char* systemName(SegaSystem system) {
    switch (system) {
        case SegaSystem::MASTER_SYSTEM:
            return "Sega Master System";
        case SegaSystem::GAME_GEAR:
            return "Sega Game Gear";
        case SegaSystem::COLECOVISION:
            return "ColecoVision";
    }
    return "Sega Master System";
}

std::vector<api::DecoderTrackInfo> sgcTracks(const SgcHeader& header) {
    const api::DecoderTrackInfo info{.album = textOf(header.title),
                                     .author = textOf(header.author),
                                     .system = std::string(systemName(header.system)),
                                     .copyright = textOf(header.copyright)};
    return std::vector<api::DecoderTrackInfo>(header.songCount, info);
}

std::int64_t milliseconds(std::uint32_t samples) {
    return static_cast<std::int64_t>(samples) * 1000 / VgmHeader::SAMPLE_RATE;
}

std::vector<api::DecoderTrackInfo> vgmTracks(const VgmHeader& header) {
    api::DecoderTrackInfo info;
    if (header.tag) {
        info.title = textOf(header.tag->track);
        info.album = textOf(header.tag->game);
        info.author = textOf(header.tag->author);
        info.system = textOf(header.tag->system);
        info.copyright = textOf(header.tag->releaseDate);
        info.comment = textOf(header.tag->notes);
    }
    if (header.totalSamples > 0) {
        if (header.loopOffset && header.loopSamples > 0 && header.loopSamples <= header.totalSamples) {
            info.introMs = milliseconds(header.totalSamples - header.loopSamples);
            info.loopMs = milliseconds(header.loopSamples);
            info.lengthMs = *info.introMs + 2 * *info.loopMs;
        } else {
            info.lengthMs = milliseconds(header.totalSamples);
        }
    }
    return {info};
}

// Opens the native player on our machine, or fails with the machine's reason.
native::KssPlayerPtr openPlayer(const machines::driver::MusicMachineOpener& opener, std::span<const std::uint8_t> file,
                                std::int32_t rate, const char* unreadable) {
    std::array<char, ERROR_BUFFER_SIZE> error{};
    native::KssPlayerPtr player =
        native::machine_open(opener, file.data(), file.size(), rate, unreadable, error.data(), error.size());
    if (player == nullptr) {
        throw api::AudioDecodeException(errorText(error, unreadable), api::FailureKind::UNREADABLE);
    }
    return player;
}

struct Opened {
    std::vector<std::uint8_t> file;  // the file the machine plays (a VGZ file inflated)
    std::vector<api::DecoderTrackInfo> tracks;
    machines::driver::MusicMachineOpener opener;
    const char* unreadable = "";
};

Opened read(std::span<const std::uint8_t> bytes) {
    std::string why;
    if (isSgc(bytes)) {
        const std::optional<SgcHeader> header = SgcHeader::read(bytes, why);
        if (!header) {
            throw api::AudioDecodeException(why, api::FailureKind::UNREADABLE);
        }
        return Opened{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), sgcTracks(*header),
                      SegaMusicMachine::opener, "The SGC file could not be read"};
    }
    std::optional<std::vector<std::uint8_t>> vgm = vgmOf(bytes);
    if (!vgm) {
        throw api::AudioDecodeException("The VGZ file's compressed data is damaged", api::FailureKind::UNREADABLE);
    }
    const std::optional<VgmHeader> header = VgmHeader::read(*vgm, why);
    if (!header) {
        throw api::AudioDecodeException(why, api::FailureKind::UNREADABLE);
    }
    if (std::optional<std::string> missing = header->missingChip(
            {VgmHeader::SN76489, VgmHeader::YM2413, VgmHeader::AY8910, VgmHeader::Y8950, VgmHeader::SCC})) {
        throw api::AudioDecodeException(*missing, api::FailureKind::MISSING_CHIP);
    }
    return Opened{std::move(*vgm), vgmTracks(*header), VgmMachine::opener, "The VGM file could not be read"};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> bytes, std::int32_t maxBytes) {
    if (!isGzip(bytes)) {
        return std::nullopt;
    }
    const std::uint8_t flags = bytes[3];
    std::size_t at = 10;
    const auto skipText = [&] {
        while (at < bytes.size() && bytes[at] != 0) {
            ++at;
        }
        ++at;
    };
    if ((flags & GZIP_EXTRA) != 0) {
        if (at + 2 > bytes.size()) {
            return std::nullopt;
        }
        at += 2 + static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8);
    }
    if ((flags & GZIP_NAME) != 0) {
        skipText();
    }
    if ((flags & GZIP_COMMENT) != 0) {
        skipText();
    }
    if ((flags & GZIP_HEADER_CRC) != 0) {
        at += 2;
    }
    (void)GZIP_TEXT;
    if (at + 8 > bytes.size()) {
        return std::nullopt;
    }
    return core::archive::platformInflate(bytes.subspan(at, bytes.size() - at - 8), maxBytes, 1 << 16);
}

bool SgcVgmDecoderFactory::handles(std::span<const std::uint8_t> bytes) const {
    if (isSgc(bytes)) {
        return true;
    }
    if (isGzip(bytes)) {
        const std::optional<std::vector<std::uint8_t>> vgm = gunzip(bytes, LARGEST_VGM);
        return vgm && machines::vgm::isOurVgm(*vgm);
    }
    return machines::vgm::isOurVgm(bytes);
}

std::unique_ptr<api::AudioDecoder> SgcVgmDecoderFactory::open(std::span<const std::uint8_t> bytes,
                                                              std::int32_t sampleRate) {
    api::AudioDecoder::checkSampleRate(sampleRate);
    Opened opened = read(bytes);
    return std::make_unique<KssDecoder>(openPlayer(opened.opener, opened.file, sampleRate, opened.unreadable),
                                        api::PcmFormat{sampleRate, 2}, std::move(opened.tracks), seekStop_);
}

api::SourceInfo SgcVgmDecoderFactory::probe(std::span<const std::uint8_t> bytes) {
    Opened opened = read(bytes);
    openPlayer(opened.opener, opened.file, PROBE_RATE, opened.unreadable);
    return api::SourceInfo{std::move(opened.tracks)};
}

}  // namespace orv::playback::decoders
