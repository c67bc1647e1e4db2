#pragma once

#include <cstddef>

namespace orv::core::database {

// The most ids one statement binds (an "IN (?, ?, ...)" list), well below SQLite's limit on host parameters (999
// in older builds). Longer lists are split into statements of at most this many.
inline constexpr std::size_t MAX_BOUND_IDS = 500;

}  // namespace orv::core::database
