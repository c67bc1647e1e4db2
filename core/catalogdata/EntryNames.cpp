#include "core/catalogdata/EntryNames.hpp"

#include <string>

#include "platform/text/LowerCase.hpp"

namespace orv::core::catalogdata {

namespace {

// Entry names are ASCII upper case and digits, so comparing the lower-cased text with the lower-cased name is
// the same as comparing without regard to case.
template <class Entry, std::size_t N>
std::optional<Entry> find(std::string_view text, const std::array<Entry, N>& entries,
                          const std::array<std::string_view, N>& names) {
    const std::string lower = platform::text::lowercase(text);
    for (std::size_t i = 0; i < N; ++i) {
        if (lower == platform::text::lowercase(names[i]))
            return entries[i];
    }
    return std::nullopt;
}

}  // namespace

std::optional<model::GameSystem> gameSystemIgnoringCase(std::string_view text) {
    return find(text, model::GAME_SYSTEMS, model::GAME_SYSTEM_NAMES);
}

std::optional<model::SoundtrackFormat> soundtrackFormatIgnoringCase(std::string_view text) {
    return find(text, model::SOUNDTRACK_FORMATS, model::SOUNDTRACK_FORMAT_NAMES);
}

std::optional<model::Region> regionIgnoringCase(std::string_view text) {
    return find(text, model::REGIONS, model::REGION_NAMES);
}

}  // namespace orv::core::catalogdata
