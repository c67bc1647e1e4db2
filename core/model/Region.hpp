#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>

namespace orv::core::model {

// Release regions, named after their television standard: North America, Japan, the PAL markets. Frozen: stored
// by name in catalog.db and in manifests.
enum class Region { NTSC_U, NTSC_J, PAL };

inline constexpr std::array<Region, 3> REGIONS{Region::NTSC_U, Region::NTSC_J, Region::PAL};
inline constexpr std::array<std::string_view, 3> REGION_NAMES{"NTSC_U", "NTSC_J", "PAL"};

constexpr int ordinal(Region region) {
    return static_cast<int>(region);
}
constexpr std::string_view nameOf(Region region) {
    return REGION_NAMES[static_cast<std::size_t>(region)];
}

// The entry whose name is exactly `name` (case matters); nothing for any other text.
constexpr std::optional<Region> regionNamed(std::string_view name) {
    for (std::size_t i = 0; i < REGION_NAMES.size(); ++i) {
        if (REGION_NAMES[i] == name)
            return REGIONS[i];
    }
    return std::nullopt;
}

inline std::ostream& operator<<(std::ostream& out, Region region) {
    return out << nameOf(region);
}

}  // namespace orv::core::model
