#pragma once

#include <vector>

#include "tools/tunes/Score.hpp"

namespace orv::tools::tunes {

// The built-in tunes, written for this project.
std::vector<TuneScore> builtInTunes();

}  // namespace orv::tools::tunes
