// Design note. NSF: "NESM" 1Ah, version (5), songs (6), first song 1-based (7), load, init and play addresses (8,
// A, C), title, artist and copyright in 32-byte fields (E, 2E, 4E), NTSC play period in microseconds (6E), eight
// bank values (70), PAL period (78), region (7A: bit 0 PAL, bit 1 both), expansion chips (7B), data from 80h.
// NSFE: "NSFE", then chunks of a 32-bit length, a four-letter name and the data, up to NEND: INFO (load, init and
// play addresses, region, chips, then optionally songs and the first song, 0-based), DATA, BANK (up to eight
// values), RATE (NTSC, then optionally PAL period) and plst (the songs in track order); the texts and times (auth,
// tlbl, time, fade) are the catalog's, read by the player's own reader. A chunk whose name begins with a capital
// letter must be understood.
#include "machines/nes/NsfFile.hpp"

#include <algorithm>
#include <cstring>

namespace orv::machines::nes {

namespace {

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<std::uint32_t>(b[at + 3])
                                                                                      << 24;
}

bool isNsf(std::span<const std::uint8_t> b) {
    return b.size() >= 5 && std::memcmp(b.data(), "NESM\x1A", 5) == 0;
}

bool isNsfe(std::span<const std::uint8_t> b) {
    return b.size() >= 4 && std::memcmp(b.data(), "NSFE", 4) == 0;
}

bool regionIsPal(std::uint8_t region) {
    return (region & 3) == 1;
}

std::optional<NsfFile> readNsf(std::span<const std::uint8_t> file, std::string& why) {
    if (file.size() <= NsfFile::HEADER_SIZE) {
        why = "The NSF file is too short to hold a program";
        return std::nullopt;
    }
    NsfFile f;
    f.songCount = file[6];
    f.firstSong = static_cast<std::uint8_t>(file[7] == 0 ? 0 : file[7] - 1);
    f.loadAddress = le16(file, 8);
    f.initAddress = le16(file, 0x0A);
    f.playAddress = le16(file, 0x0C);
    std::copy_n(file.begin() + 0x70, 8, f.banks.begin());
    f.pal = regionIsPal(file[0x7A]);
    f.chips = file[0x7B] & NsfChips::ALL;
    const std::uint16_t period = le16(file, f.pal ? 0x78 : 0x6E);
    if (period != 0) {
        f.playMicroseconds = period;
    } else if (f.pal) {
        f.playMicroseconds = NsfFile::DEFAULT_PAL_MICROSECONDS;
    }
    f.data.assign(file.begin() + NsfFile::HEADER_SIZE, file.end());
    return f;
}

std::optional<NsfFile> readNsfe(std::span<const std::uint8_t> file, std::string& why) {
    NsfFile f;
    bool info = false;
    bool data = false;
    bool ended = false;
    std::size_t at = 4;
    while (at + 8 <= file.size() && !ended) {
        const std::uint32_t length = le32(file, at);
        const std::string name(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        at += 8;
        if (length > file.size() - at) {
            why = "The NSFE file's " + name + " chunk runs past the end of the file";
            return std::nullopt;
        }
        const std::span<const std::uint8_t> chunk = file.subspan(at, length);
        at += length;
        if (name == "INFO") {
            if (chunk.size() < 8) {
                why = "The NSFE file's INFO chunk is too short";
                return std::nullopt;
            }
            f.loadAddress = le16(chunk, 0);
            f.initAddress = le16(chunk, 2);
            f.playAddress = le16(chunk, 4);
            f.pal = regionIsPal(chunk[6]);
            f.chips = chunk[7] & NsfChips::ALL;
            f.songCount = chunk.size() > 8 ? chunk[8] : 1;
            f.firstSong = chunk.size() > 9 ? chunk[9] : 0;
            f.playMicroseconds = f.pal ? NsfFile::DEFAULT_PAL_MICROSECONDS : NsfFile::DEFAULT_NTSC_MICROSECONDS;
            info = true;
        } else if (name == "DATA") {
            f.data.assign(chunk.begin(), chunk.end());
            data = true;
        } else if (name == "BANK") {
            std::copy_n(chunk.begin(), std::min<std::size_t>(chunk.size(), 8), f.banks.begin());
        } else if (name == "RATE") {
            const std::size_t field = f.pal ? 2 : 0;
            if (chunk.size() >= field + 2 && le16(chunk, field) != 0) {
                f.playMicroseconds = le16(chunk, field);
            }
        } else if (name == "plst") {
            f.playlist.assign(chunk.begin(), chunk.end());
        } else if (name == "NEND") {
            ended = true;
        } else if (name[0] >= 'A' && name[0] <= 'Z') {
            why = "The NSFE file has a " + name + " chunk this player does not know";
            return std::nullopt;
        }
    }
    if (!info || !data) {
        why = "The NSFE file lacks its INFO or DATA chunk";
        return std::nullopt;
    }
    return f;
}

}  // namespace

std::optional<std::uint8_t> nsfChipsOf(std::span<const std::uint8_t> bytes) {
    if (isNsf(bytes)) {
        return bytes.size() > 0x7B ? std::optional<std::uint8_t>(bytes[0x7B] & NsfChips::ALL) : std::nullopt;
    }
    if (isNsfe(bytes)) {
        std::string why;
        const std::optional<NsfFile> file = readNsfe(bytes, why);
        return file ? std::optional<std::uint8_t>(file->chips) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<NsfFile> NsfFile::read(std::span<const std::uint8_t> file, std::string& why) {
    std::optional<NsfFile> f;
    if (isNsf(file)) {
        f = readNsf(file, why);
    } else if (isNsfe(file)) {
        f = readNsfe(file, why);
    } else {
        why = "Not an NSF file";
        return std::nullopt;
    }
    if (!f) {
        return std::nullopt;
    }
    if (f->data.empty()) {
        why = "The NSF file holds no program";
        return std::nullopt;
    }
    if (f->songCount == 0) {
        why = "The NSF file has no songs";
        return std::nullopt;
    }
    f->banked = std::any_of(f->banks.begin(), f->banks.end(), [](std::uint8_t b) { return b != 0; });
    const std::uint16_t lowest = (f->chips & NsfChips::FDS) != 0 ? 0x6000 : 0x8000;
    if (!f->banked && f->loadAddress < lowest) {
        why = "The NSF file loads its program below the cartridge's memory";
        return std::nullopt;
    }
    return f;
}

std::uint8_t NsfFile::songOfTrack(std::int32_t track) const {
    if (!playlist.empty()) {
        return playlist[static_cast<std::size_t>(track) % playlist.size()];
    }
    return static_cast<std::uint8_t>(track);
}

}  // namespace orv::machines::nes
