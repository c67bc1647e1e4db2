#include "services/library/UserGameMarks.hpp"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "services/library/FetchedPictureFiles.hpp"

namespace orv::services::library {

using core::catalogdata::GameIdMove;

UserGameMarks::UserGameMarks(std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                             std::shared_ptr<FetchedPictures> pictures)
    : favorites_(std::move(favorites)), pictures_(std::move(pictures)) {
    if (!favorites_ || !pictures_)
        throw std::invalid_argument("A game's marks need the favourites and the fetched pictures");
}

void UserGameMarks::movePictures(const std::vector<GameIdMove>& moves) {
    const std::vector<std::string> listed = pictures_->list();
    const std::unordered_set<std::string> stored(listed.begin(), listed.end());
    for (const GameIdMove& move : moves) {
        const std::string from = FetchedPictureFiles::nameOfGame(move.from);
        const std::string to = FetchedPictureFiles::nameOfGame(move.to);
        if (!stored.contains(from) || stored.contains(to) || !FetchedPictureFiles::isName(to))
            continue;
        if (const auto bytes = pictures_->read(from)) {
            pictures_->write(to, *bytes);
            pictures_->remove(from);
        }
    }
}

void UserGameMarks::moveFavorites(const std::vector<GameIdMove>& moves) {
    std::unordered_map<std::string, std::int64_t> addedAt;
    for (const core::userdata::Favorite& game : favorites_->allFavorites().games)
        addedAt.emplace(game.id, game.addedAtMs);
    core::userdata::Favorites carried;
    for (const GameIdMove& move : moves) {
        if (const auto it = addedAt.find(move.from); it != addedAt.end())
            carried.games.push_back({move.to, it->second});
    }
    if (carried.games.empty())
        return;
    favorites_->addAll(carried);
    for (const GameIdMove& move : moves) {
        if (addedAt.contains(move.from))
            favorites_->setGameFavorite(move.from, false);
    }
}

}  // namespace orv::services::library
