#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/tunes/Score.hpp"

namespace orv::tools::tunes {

// One built-in tune as the file that ships.
struct TuneFile {
    std::string fileName{};
    std::string title{};
    Chip chip = Chip::NES_APU;
    double seconds = 0.0;  // one pass, before the tune loops
    std::vector<uint8_t> bytes{};
};

// Every built-in tune, rendered by its chip's driver.
std::vector<TuneFile> makeTuneFiles();

// Writes every built-in tune into the folder (created if missing), each file written atomically. Returns the
// files written. File-system failures are platform::files::IoError.
std::vector<TuneFile> writeTuneFiles(const std::filesystem::path& folder);

}  // namespace orv::tools::tunes
