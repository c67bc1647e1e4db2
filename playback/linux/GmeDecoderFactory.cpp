#include "playback/linux/GmeDecoderFactory.hpp"

#include <gme/gme.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "platform/kss/VgmFile.hpp"
#include "platform/text/Utf8.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/linux/GmeDecoder.hpp"
#include "playback/linux/HeaderText.hpp"
#include "playback/linux/SgcVgmDecoderFactory.hpp"

namespace orv::playback::linux {

namespace {

struct EmuDeleter {
    void operator()(Music_Emu* handle) const { gme_delete(handle); }
};
using EmuHandle = std::unique_ptr<Music_Emu, EmuDeleter>;

// Refuses a VGM or VGZ file that writes to a chip game-music-emu does not emulate (it would play that part as
// silence, or the whole file when it is the only chip), naming the chip. Other files, and VGM files our reader
// does not take, are left to game-music-emu.
void checkVgmChips(std::span<const std::uint8_t> bytes) {
    using platform::kss::VgmHeader;
    std::optional<std::vector<std::uint8_t>> inflated = gunzip(bytes, SgcVgmDecoderFactory::LARGEST_VGM);
    const std::span<const std::uint8_t> vgm = inflated ? std::span<const std::uint8_t>(*inflated) : bytes;
    std::string why;
    const std::optional<VgmHeader> header = VgmHeader::read(vgm, why);
    if (!header) {
        return;
    }
    if (std::optional<std::string> missing = header->missingChip({VgmHeader::SN76489, VgmHeader::YM2612})) {
        throw api::AudioDecodeException(*missing);
    }
}

// libgme on the bytes in place; the bytes must outlive the handle.
EmuHandle openEmu(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) {
    if (bytes.size() < GmeDecoderFactory::SMALLEST_FILE) {
        throw api::AudioDecodeException("File is too small to be a music file");
    }
    checkVgmChips(bytes);
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        throw api::AudioDecodeException("Game Music Emu could not open the file");
    }
    Music_Emu* raw = nullptr;
    gme_err_t error = gme_open_data(bytes.data(), static_cast<long>(bytes.size()), &raw, sampleRate);
    EmuHandle handle(raw);
    if (error != nullptr) {
        throw api::AudioDecodeException(platform::text::toValidUtf8(error));
    }
    if (handle == nullptr) {
        throw api::AudioDecodeException("Game Music Emu could not open the file");
    }
    return handle;
}

std::optional<std::int64_t> positiveMs(int ms) {
    return ms > 0 ? std::optional<std::int64_t>(ms) : std::nullopt;
}

std::optional<std::string> headerText(const char* text) {
    const std::vector<char> raw = bytes(text);
    return decodeHeaderText(raw);
}

}  // namespace

api::DecoderTrackInfo readTrackInfo(Music_Emu* handle, std::int32_t track) {
    gme_info_t* info = nullptr;
    if (gme_err_t error = gme_track_info(handle, &info, track); error != nullptr) {
        throw api::AudioDecodeException(platform::text::toValidUtf8(error));
    }
    if (info == nullptr) {
        throw api::AudioDecodeException("No information for track " + std::to_string(track));
    }
    struct InfoFree {
        gme_info_t* info;
        ~InfoFree() { gme_free_info(info); }
    } freeInfo{info};
    return api::DecoderTrackInfo{
        .title = headerText(info->song),
        .album = headerText(info->game),
        .author = headerText(info->author),
        .system = headerText(info->system),
        .copyright = headerText(info->copyright),
        .comment = headerText(info->comment),
        .lengthMs = positiveMs(info->length),
        .introMs = positiveMs(info->intro_length),
        .loopMs = positiveMs(info->loop_length),
        .fadeMs = std::nullopt,
    };
}

std::unique_ptr<api::AudioDecoder> GmeDecoderFactory::open(std::span<const std::uint8_t> bytes,
                                                           std::int32_t sampleRate) {
    api::AudioDecoder::checkSampleRate(sampleRate);
    // libgme plays some formats straight from the data it was opened on, so the decoder keeps its own copy.
    std::vector<std::uint8_t> fileBytes(bytes.begin(), bytes.end());
    EmuHandle handle = openEmu(fileBytes, sampleRate);
    // The decoder applies the fade itself; libgme's own limit (the file's length or 2.5 minutes) would end
    // every track early.
    gme_set_autoload_playback_limit(handle.get(), 0);
    const std::int32_t trackCount = gme_track_count(handle.get());
    return std::make_unique<GmeDecoder>(handle.release(), std::move(fileBytes), api::PcmFormat{sampleRate, 2},
                                        trackCount);
}

api::SourceInfo GmeDecoderFactory::probe(std::span<const std::uint8_t> bytes) {
    EmuHandle handle = openEmu(bytes, PROBE_RATE);
    api::SourceInfo info;
    const int count = gme_track_count(handle.get());
    for (int track = 0; track < count; ++track) {
        info.tracks.push_back(readTrackInfo(handle.get(), track));
    }
    return info;
}

}  // namespace orv::playback::linux
