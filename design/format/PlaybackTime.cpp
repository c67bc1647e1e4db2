#include "design/format/PlaybackTime.hpp"

#include <charconv>

namespace orv::design::format {

namespace {
constexpr int64_t ONE_HOUR_MS = 3'600'000;

// Appends `value` in decimal, at least `width` digits (zeros in front).
void appendNumber(std::string& out, int64_t value, int width) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto length = end - digits; length < width; ++length)
        out += '0';
    out.append(digits, end);
}
}  // namespace

std::string formatPlaybackTime(int64_t milliseconds) {
    // Dividing before anything else keeps every step inside the range, even at its ends.
    const int64_t totalSeconds = milliseconds < 0 ? 0 : milliseconds / 1000;
    const int64_t seconds = totalSeconds % 60;
    const int64_t minutes = totalSeconds % 3600 / 60;
    std::string out;
    if (milliseconds < ONE_HOUR_MS) {
        appendNumber(out, minutes, 1);
    } else {
        appendNumber(out, totalSeconds / 3600, 1);
        out += ':';
        appendNumber(out, minutes, 2);
    }
    out += ':';
    appendNumber(out, seconds, 2);
    return out;
}

}  // namespace orv::design::format
