#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

namespace orv::core::addons {

// What went wrong with an install or uninstall; the screens show a text per entry.
enum class AddOnProblem {
    CONNECTION,           // the server gave no answer
    UNAVAILABLE,          // the server or its index does not offer the pack in a usable way
    INTERRUPTED,          // a transfer broke off, or the partial download cannot be read
    DAMAGED,              // the pack is not what the index promised, or its content is bad
    NO_SPACE,             // too little room on the device
    NEEDS_UPDATE,         // the index or the pack is newer than this app understands
    NOT_REMOVED,          // an uninstall failed
    STORAGE_UNAVAILABLE,  // the pack storage cannot be used at all
    TOO_SLOW,             // a download went on below the slowest rate allowed
};

inline constexpr std::array<AddOnProblem, 9> ADD_ON_PROBLEMS{
    AddOnProblem::CONNECTION, AddOnProblem::UNAVAILABLE,  AddOnProblem::INTERRUPTED, AddOnProblem::DAMAGED,
    AddOnProblem::NO_SPACE,   AddOnProblem::NEEDS_UPDATE, AddOnProblem::NOT_REMOVED, AddOnProblem::STORAGE_UNAVAILABLE,
    AddOnProblem::TOO_SLOW,
};

inline constexpr std::array<std::string_view, 9> ADD_ON_PROBLEM_NAMES{
    "CONNECTION",   "UNAVAILABLE", "INTERRUPTED",         "DAMAGED",  "NO_SPACE",
    "NEEDS_UPDATE", "NOT_REMOVED", "STORAGE_UNAVAILABLE", "TOO_SLOW",
};

constexpr std::string_view nameOf(AddOnProblem problem) {
    return ADD_ON_PROBLEM_NAMES[static_cast<std::size_t>(problem)];
}

inline std::ostream& operator<<(std::ostream& out, AddOnProblem problem) {
    return out << nameOf(problem);
}

}  // namespace orv::core::addons
