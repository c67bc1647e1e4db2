#include "services/library/UserGameMarks.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "services/library/tests/LibraryFakes.hpp"

namespace orv::services::library {
namespace {

using core::catalogdata::GameIdMove;
using core::userdata::Favorite;
using Bytes = std::vector<std::uint8_t>;

// A move carries a mark only where the old id has one and the new id none; the new id's own mark is kept, the
// favourite moves with its time, and moving again changes nothing.
TEST(UserGameMarksTest, MarksMoveToTheNewIdsThatHaveNoneOfTheirOwn) {
    const auto favorites = std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return 9000; });
    const auto pictures = std::make_shared<fakes::FakePictures>();
    favorites->addAll({.games = {{"old-a", 100}, {"old-b", 200}, {"new-b", 300}, {"kept", 400}}});
    pictures->pictures = {{"old-a.png", Bytes{1}}, {"old-b.png", Bytes{2}}, {"new-b.png", Bytes{3}}};
    UserGameMarks marks(favorites, pictures);
    const std::vector<GameIdMove> moves{{"old-a", "new-a"}, {"old-b", "new-b"}, {"old-c", "new-c"}};

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        marks.movePictures(moves);
        marks.moveFavorites(moves);
        EXPECT_EQ(pictures->pictures, (std::map<std::string, Bytes>{
                                          {"new-a.png", Bytes{1}}, {"old-b.png", Bytes{2}}, {"new-b.png", Bytes{3}}}));
        EXPECT_EQ(favorites->allFavorites().games,
                  (std::vector<Favorite>{{"kept", 400}, {"new-b", 300}, {"new-a", 100}}));
    }
}

}  // namespace
}  // namespace orv::services::library
