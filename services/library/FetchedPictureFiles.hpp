#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::services::library {

// The names of fetched title pictures and the locations "fetched:<name>" the catalog keeps for them.
// Stateless; any thread.
namespace FetchedPictureFiles {

inline constexpr std::string_view locationPrefix = "fetched:";

// True when the whole name is an ASCII letter or digit, 0 to 99 letters, digits, "_" or "-", then ".png".
bool isName(std::string_view name);
// The name of the picture fetched for the game `gameId`: the id and ".png", unchecked.
std::string nameOfGame(std::string_view gameId);
// "fetched:" + name, unchecked.
std::string location(std::string_view name);
// The name inside a "fetched:" location; none for another prefix or a name isName refuses.
std::optional<std::string> nameOf(std::string_view location);

}  // namespace FetchedPictureFiles

}  // namespace orv::services::library
