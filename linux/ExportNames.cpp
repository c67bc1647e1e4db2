#include "linux/ExportNames.hpp"

namespace orv::linux {

namespace {

constexpr std::int64_t MS_PER_DAY = 86'400'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string twoDigits(unsigned value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

}  // namespace

std::string utcDateOf(std::int64_t epochMs) {
    // Days since 1970-01-01 to the proleptic Gregorian calendar, by eras of 400 years.
    const std::int64_t days = floorDiv(epochMs, MS_PER_DAY) + 719'468;
    const std::int64_t era = floorDiv(days, 146'097);
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return std::to_string(year) + "-" + twoDigits(month) + "-" + twoDigits(day);
}

std::string favoritesBackupName(std::int64_t epochMs) {
    return "orveltide-favorites-" + utcDateOf(epochMs) + ".xml";
}

std::string playlistExportName(std::int64_t epochMs) {
    return "orveltide-playlist-" + utcDateOf(epochMs) + ".m3u8";
}

}  // namespace orv::linux
