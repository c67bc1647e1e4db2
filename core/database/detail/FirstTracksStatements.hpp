#pragma once

#include <cstddef>
#include <string>

namespace orv::core::database::detail {

// The statements of CatalogDao::getFirstTrackListings, apart so that their query plans can be looked at.
// The rowids of the first tracks, up to a bound count, of a part of the order among the tracks no localization moves:
// the titled ones by track key, the untitled ones (`untitled`) by game key, or (not `byTitle`) all tracks by game key.
// Bound: `systems` names, then the count.
std::string firstTracksOfPart(bool untitled, bool byTitle, std::size_t systems);
// The listing rows of `tracks` rowids and of the tracks a localization may move (a localized track, a track of a
// localized game) in the listings' order. Bound: the rowids, then `systems` names.
std::string firstTracksRows(std::size_t tracks, std::size_t systems);

}  // namespace orv::core::database::detail
