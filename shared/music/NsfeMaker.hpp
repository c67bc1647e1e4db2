#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::shared::music {

struct NsfeOptions {
    double frequencyHz = 440.0;  // APU pulse 1, 55 Hz .. 12.4 kHz; every song plays it
    int songCount = 1;           // 1..255
    int firstSong = 0;           // 0-based
    // "auth" chunk: game title, artist, copyright, ripper.
    std::string title = "Orveltide test music";
    std::string artist = "Orveltide";
    std::string copyright = "2024 Orveltide";
    std::string ripper = "Orveltide test music maker";
    // "tlbl" chunk: one title per song; written only when not empty, then it must hold songCount entries.
    std::vector<std::string> trackTitles{};
    // "time" chunk: one length per song in milliseconds (-1 for none); written only when not empty, then
    // it must hold songCount entries.
    std::vector<int32_t> trackLengthsMs{};
    uint8_t expansionFlags = 0;  // INFO byte 7; 0x04 marks Famicom Disk System sound
};

// An NSFE file: "NSFE", then the chunks INFO, DATA, auth, tlbl, time and NEND.
std::vector<uint8_t> makeNsfe(const NsfeOptions& options);

}  // namespace orv::shared::music
