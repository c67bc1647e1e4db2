#include "shared/music/detail/Tone.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace orv::shared::music::detail {

long dividerFor(double clockHz, double frequencyHz, long minimum, long maximum, std::string_view chip) {
    if (!(frequencyHz > 0.0) || !std::isfinite(frequencyHz)) {
        throw std::invalid_argument("A tone frequency must be a positive number of hertz");
    }
    const double exact = clockHz / frequencyHz;
    if (exact < static_cast<double>(minimum) - 0.5 || exact > static_cast<double>(maximum) + 0.5) {
        throw std::invalid_argument("The " + std::string(chip) + " cannot play a tone of " +
                                    std::to_string(frequencyHz) + " Hz");
    }
    return std::lround(exact);
}

void checkSongCount(int songCount, int maximum, std::string_view format) {
    if (songCount < 1 || songCount > maximum) {
        throw std::invalid_argument("A " + std::string(format) + " file holds 1 to " + std::to_string(maximum) +
                                    " songs, not " + std::to_string(songCount));
    }
}

}  // namespace orv::shared::music::detail
