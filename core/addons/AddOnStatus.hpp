/*
 * Names the stages of a pack and turns a stage into text by using its enum value as a table index.
 */
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

namespace orv::core::addons {

// Where one pack stands.
enum class AddOnStatus { NOT_INSTALLED, DOWNLOADING, INSTALLING, INSTALLED, UNINSTALLING };

inline constexpr std::array<AddOnStatus, 5> ADD_ON_STATUSES{
    AddOnStatus::NOT_INSTALLED, AddOnStatus::DOWNLOADING,  AddOnStatus::INSTALLING,
    AddOnStatus::INSTALLED,     AddOnStatus::UNINSTALLING,
};

// Must keep the enum's order and length: INSTALLING has the value 2 and so reads the third name.
inline constexpr std::array<std::string_view, 5> ADD_ON_STATUS_NAMES{
    "NOT_INSTALLED", "DOWNLOADING", "INSTALLING", "INSTALLED", "UNINSTALLING",
};

constexpr std::string_view nameOf(AddOnStatus status) {
    return ADD_ON_STATUS_NAMES[static_cast<std::size_t>(status)];
}

inline std::ostream& operator<<(std::ostream& out, AddOnStatus status) {
    return out << nameOf(status);
}

}  // namespace orv::core::addons
