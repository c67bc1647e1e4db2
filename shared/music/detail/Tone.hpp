#pragma once

#include <string_view>

namespace orv::shared::music::detail {

// The whole-number divider that brings `clockHz` nearest to `frequencyHz` (clockHz / divider), checked
// against the chip's range [minimum, maximum]. A frequency the chip cannot play within that range is the
// caller's mistake: std::invalid_argument naming the chip.
long dividerFor(double clockHz, double frequencyHz, long minimum, long maximum, std::string_view chip);

// Refuses a song count outside 1..maximum with std::invalid_argument.
void checkSongCount(int songCount, int maximum, std::string_view format);

}  // namespace orv::shared::music::detail
