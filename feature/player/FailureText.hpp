#pragma once

#include <string>

#include "playback/api/PlayerState.hpp"

namespace orv::feature::player {

// What the player screens say when a track stopped on a failure, in the current language: the words of the
// failure's kind. A failure of OTHER kind (a library's own reason) follows "This track could not be played" with
// its sentence as it came; the sentence of every other kind is for the log only.
// Thread affinity: the composition (reads the current language).
std::string failureText(const playback::api::PlaybackError& error);

}  // namespace orv::feature::player
