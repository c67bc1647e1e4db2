#pragma once

#include <chrono>

#include "playback/isolated/IsolatedDecoderFactory.hpp"

namespace orv::playback::isolated::testing {

// Bounds for the tests whose helpers are not meant to hang: so long that no load makes a healthy call miss one (a
// call that misses its bound fails as "stopped working (no answer within ...)", as one did at load 35 with the
// program's own bounds), there only so that a helper that does hang fails the test instead of holding it.
inline constexpr HelperBounds PATIENT{.render = std::chrono::minutes(4),
                                      .call = std::chrono::minutes(4),
                                      .probe = std::chrono::minutes(4),
                                      .seek = std::chrono::minutes(4),
                                      .superseded = std::chrono::minutes(4),
                                      .stoppedSeek = std::chrono::minutes(4),
                                      .startup = std::chrono::minutes(4)};

}  // namespace orv::playback::isolated::testing
