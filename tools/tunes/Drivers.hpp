#pragma once

#include <cstdint>
#include <vector>

#include "tools/tunes/Score.hpp"

namespace orv::tools::tunes {

// The whole file of a tune for its chip: an NSF with a 6502 driver, a GBS with an LR35902 driver, or a VGM of
// SN76489 writes. The tags carry the title, with "Orveltide" as game (where the format has one) and author.
std::vector<uint8_t> makeNesTune(const TuneScore& score);
std::vector<uint8_t> makeGameBoyTune(const TuneScore& score);
std::vector<uint8_t> makeSn76489Tune(const TuneScore& score);

// The text every file carries as its copyright.
inline constexpr const char* TUNE_COPYRIGHT = "2026 Orveltide";

}  // namespace orv::tools::tunes
