#pragma once

#include <memory>
#include <vector>

#include "core/catalogdata/KeptGameMarks.hpp"
#include "core/userdata/FavoritesRepository.hpp"
#include "services/library/FetchedPictures.hpp"

namespace orv::services::library {

// The user's marks of a game that a rebuild moves: the favourite in the user's favourites, the picture among the
// fetched pictures (named after the game's id). A move whose old id has no mark changes nothing, so moves can be
// made again after a failure. Thread affinity: any thread; calls block.
class UserGameMarks final : public core::catalogdata::KeptGameMarks {
  public:
    UserGameMarks(std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                  std::shared_ptr<FetchedPictures> pictures);

    void movePictures(const std::vector<core::catalogdata::GameIdMove>& moves) override;
    // The favourites of the new ids are added before those of the old ones are removed: a failure between leaves
    // both, and the next move removes the old.
    void moveFavorites(const std::vector<core::catalogdata::GameIdMove>& moves) override;

  private:
    std::shared_ptr<core::userdata::FavoritesRepository> favorites_;
    std::shared_ptr<FetchedPictures> pictures_;
};

}  // namespace orv::services::library
