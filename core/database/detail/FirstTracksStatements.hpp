#pragma once

#include <cstddef>
#include <string>

namespace orv::core::database::detail {

// The statements of CatalogDao::getFirstTrackListings, apart so that their query plans can be looked at. A part
// of the order is the titled tracks by track key, the untitled ones (`untitled`) by game key, or (not `byTitle`)
// all tracks by game key; `systems` placeholders come first in each.
// The key of the track at an offset in the part's order, of the tracks no localization moves (then bound: the
// offset).
std::string firstTracksBoundary(bool untitled, bool byTitle, std::size_t systems);
// The listing rows of the part's tracks that no localization moves, up to a key when `bounded` (then bound: it).
std::string firstTracksPart(bool untitled, bool byTitle, std::size_t systems, bool bounded);
// The listing rows of the tracks a localization may move (a localized track, a track of a localized game).
std::string firstTracksLocalized(std::size_t systems);

}  // namespace orv::core::database::detail
