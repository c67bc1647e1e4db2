#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/Game.hpp"
#include "feature/library/LibraryArrangement.hpp"
#include "feature/library/RowList.hpp"

namespace orv::feature::library {

// The marks the rows of a games list carry: the favourite games and the games wholly in the playlist.
struct GameMarks {
    std::set<std::string> favorites;
    std::set<std::string> playlist;

    bool operator==(const GameMarks&) const = default;
};

// Whether toListItem makes the same row of both games, told without making the rows.
bool sameRowFace(const core::model::Game& a, const core::model::Game& b);

// The rows of `games` (pointing into `catalog`, which the list keeps alive) with `marks` (none: no marks), each
// made when first asked for and the same object afterwards. Two such lists compare by what their rows are made
// of: the games' faces, and the marks where they differ (over the same games, only the ids whose marks differ are
// looked at).
RowList<GameListItem> gameRowsOnDemand(std::shared_ptr<const std::vector<core::model::Game>> catalog,
                                       std::shared_ptr<const std::vector<const core::model::Game*>> games,
                                       std::shared_ptr<const GameMarks> marks = nullptr);

// The rows of a list made by gameRowsOnDemand over the same games with `marks` in place of its own (the list
// itself when they are equal); none for another list.
std::optional<RowList<GameListItem>> withGameMarks(const RowList<GameListItem>& rows,
                                                   std::shared_ptr<const GameMarks> marks);

}  // namespace orv::feature::library
