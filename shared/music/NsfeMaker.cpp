#include "shared/music/NsfeMaker.hpp"

#include <stdexcept>

#include "shared/music/ByteWriter.hpp"
#include "shared/music/detail/NesProgram.hpp"
#include "shared/music/detail/Tone.hpp"

namespace orv::shared::music {

namespace {

void chunk(detail::ByteWriter& out, std::string_view name, std::vector<uint8_t> data) {
    out.le32(static_cast<uint32_t>(data.size()));
    out.tag(name);
    out.append(data);
}

}  // namespace

std::vector<uint8_t> makeNsfe(const NsfeOptions& o) {
    detail::checkSongCount(o.songCount, 255, "NSFE");
    if (o.firstSong < 0 || o.firstSong >= o.songCount)
        throw std::invalid_argument("The first song is not in the file");
    const auto songs = static_cast<std::size_t>(o.songCount);
    if (!o.trackTitles.empty() && o.trackTitles.size() != songs) {
        throw std::invalid_argument("An NSFE needs one track title per song");
    }
    if (!o.trackLengthsMs.empty() && o.trackLengthsMs.size() != songs) {
        throw std::invalid_argument("An NSFE needs one track length per song");
    }
    const detail::NesProgram program = detail::nesPulseProgram(o.frequencyHz);

    detail::ByteWriter out;
    out.tag("NSFE");

    detail::ByteWriter info;
    info.le16(detail::NES_LOAD_ADDRESS);
    info.le16(detail::NES_INIT_ADDRESS);
    info.le16(program.playAddress);
    info.u8(0);  // NTSC
    info.u8(o.expansionFlags);
    info.u8(static_cast<uint8_t>(o.songCount));
    info.u8(static_cast<uint8_t>(o.firstSong));  // 0-based here, unlike NSF
    chunk(out, "INFO", info.take());

    chunk(out, "DATA", program.code);

    detail::ByteWriter auth;
    auth.nulTerminated(o.title);
    auth.nulTerminated(o.artist);
    auth.nulTerminated(o.copyright);
    auth.nulTerminated(o.ripper);
    chunk(out, "auth", auth.take());

    if (!o.trackTitles.empty()) {
        detail::ByteWriter labels;
        for (const std::string& title : o.trackTitles)
            labels.nulTerminated(title);
        chunk(out, "tlbl", labels.take());
    }
    if (!o.trackLengthsMs.empty()) {
        detail::ByteWriter times;
        for (int32_t ms : o.trackLengthsMs)
            times.le32(static_cast<uint32_t>(ms));
        chunk(out, "time", times.take());
    }
    chunk(out, "NEND", {});
    return out.take();
}

}  // namespace orv::shared::music
