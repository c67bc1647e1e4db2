#include "playback/decoders/GmeDecoderFactory.hpp"

#include <gme/gme.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "machines/vgm/VgmFile.hpp"
#include "platform/text/Utf8.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/decoders/GmeDecoder.hpp"
#include "playback/decoders/HeaderText.hpp"
#include "playback/decoders/SgcVgmDecoderFactory.hpp"
#include "playback/decoders/SpcTagFade.hpp"

namespace orv::playback::decoders {

namespace {

constexpr const char* COULD_NOT_OPEN = "Game Music Emu could not open the file";

struct EmuDeleter {
    void operator()(Music_Emu* handle) const { gme_delete(handle); }
};
using EmuHandle = std::unique_ptr<Music_Emu, EmuDeleter>;

// Refuses a VGM or VGZ file that writes to a chip game-music-emu does not emulate (it would play that part as
// silence, or the whole file when it is the only chip), naming the chip; a second SN76489 that the header announces
// is the exception. Other files, and VGM files our reader does not take, are left to game-music-emu. Answers whether
// libgme may run its YM2612 for the file (GmeDecoder): a VGM whose header clocks it (libgme runs it from its clock
// alone, written to or not) or whose header our reader does not take.
bool checkVgmChips(std::span<const std::uint8_t> bytes) {
    using machines::vgm::VgmHeader;
    std::optional<std::vector<std::uint8_t>> inflated = gunzip(bytes, SgcVgmDecoderFactory::LARGEST_VGM);
    const std::span<const std::uint8_t> vgm = inflated ? std::span<const std::uint8_t>(*inflated) : bytes;
    std::string why;
    const std::optional<VgmHeader> header = VgmHeader::read(vgm, why);
    if (!header) {
        return vgm.size() >= 4 && std::memcmp(vgm.data(), "Vgm ", 4) == 0;
    }
    // game-music-emu plays the first of two SN76489s and leaves the second out, as it always did.
    const std::optional<std::string> missing =
        header->dualSn76489 ? header->missingChip({VgmHeader::SN76489, VgmHeader::SECOND_SN76489, VgmHeader::YM2612})
                            : header->missingChip({VgmHeader::SN76489, VgmHeader::YM2612});
    if (missing) {
        throw api::AudioDecodeException(*missing, api::FailureKind::MISSING_CHIP);
    }
    return header->ym2612Clock != 0;
}

struct OpenedEmu {
    EmuHandle handle;
    bool runsYm2612;  // see checkVgmChips
};

// libgme on the bytes in place; the bytes must outlive the handle.
OpenedEmu openEmu(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) {
    if (bytes.size() < GmeDecoderFactory::SMALLEST_FILE) {
        throw api::AudioDecodeException("File is too small to be a music file", api::FailureKind::UNREADABLE);
    }
    const bool runsYm2612 = checkVgmChips(bytes);
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        throw api::AudioDecodeException(COULD_NOT_OPEN, api::FailureKind::UNREADABLE);
    }
    Music_Emu* raw = nullptr;
    gme_err_t error = gme_open_data(bytes.data(), static_cast<long>(bytes.size()), &raw, sampleRate);
    EmuHandle handle(raw);
    if (error != nullptr) {
        throwGmeError(error);
    }
    if (handle == nullptr) {
        throw api::AudioDecodeException(COULD_NOT_OPEN, api::FailureKind::UNREADABLE);
    }
    return {std::move(handle), runsYm2612};
}

std::optional<std::int64_t> positiveMs(int ms) {
    return ms > 0 ? std::optional<std::int64_t>(ms) : std::nullopt;
}

std::optional<std::string> headerText(const char* text) {
    const std::vector<char> raw = bytes(text);
    return decodeHeaderText(raw);
}

}  // namespace

void throwGmeError(const char* error) {
    // Told apart by libgme's own constant, so that its wording may change.
    const bool wrongType = error == gme_wrong_file_type || std::strcmp(error, gme_wrong_file_type) == 0;
    throw api::AudioDecodeException(platform::text::toValidUtf8(error),
                                    wrongType ? api::FailureKind::WRONG_FILE_TYPE : api::FailureKind::OTHER);
}

api::DecoderTrackInfo readTrackInfo(Music_Emu* handle, std::int32_t track, std::span<const std::uint8_t> bytes) {
    gme_info_t* info = nullptr;
    if (gme_err_t error = gme_track_info(handle, &info, track); error != nullptr) {
        throwGmeError(error);
    }
    if (info == nullptr) {
        throw api::AudioDecodeException("No information for track " + std::to_string(track),
                                        api::FailureKind::UNREADABLE);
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
        .fadeMs = spcTagFadeMs(bytes),
    };
}

std::unique_ptr<api::AudioDecoder> GmeDecoderFactory::open(std::span<const std::uint8_t> bytes,
                                                           std::int32_t sampleRate) {
    api::AudioDecoder::checkSampleRate(sampleRate);
    // libgme plays some formats straight from the data it was opened on, so the decoder keeps its own copy.
    std::vector<std::uint8_t> fileBytes(bytes.begin(), bytes.end());
    auto [handle, runsYm2612] = openEmu(fileBytes, sampleRate);
    // The decoder applies the fade itself; libgme's own limit (the file's length or 2.5 minutes) would end
    // every track early.
    gme_set_autoload_playback_limit(handle.get(), 0);
    const std::int32_t trackCount = gme_track_count(handle.get());
    return std::make_unique<GmeDecoder>(handle.release(), std::move(fileBytes), api::PcmFormat{sampleRate, 2},
                                        trackCount, runsYm2612, seekStop_);
}

api::SourceInfo GmeDecoderFactory::probe(std::span<const std::uint8_t> bytes) {
    const EmuHandle handle = openEmu(bytes, PROBE_RATE).handle;
    api::SourceInfo info;
    const int count = gme_track_count(handle.get());
    for (int track = 0; track < count; ++track) {
        info.tracks.push_back(readTrackInfo(handle.get(), track, bytes));
    }
    return info;
}

}  // namespace orv::playback::decoders
