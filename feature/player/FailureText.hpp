#pragma once

#include <string>

namespace orv::feature::player {

// What the player screens say when a track stopped on a failure, in the current language: the player's failure
// sentence (plain English, which the log keeps as it is) sorted into what happened to the user's track. A helper
// that stopped working or stopped answering, one that could not start, a file that could not be read, one that
// nothing here plays, a track without its file each have their own words; any other sentence (a library's own
// reason) follows "This track could not be played" as it came.
// Thread affinity: the composition (reads the current language).
std::string failureText(const std::string& message);

}  // namespace orv::feature::player
