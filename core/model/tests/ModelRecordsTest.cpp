#include <gtest/gtest.h>

#include "core/model/Game.hpp"
#include "core/model/GameDetail.hpp"
#include "core/model/SoundtrackSource.hpp"
#include "core/model/TextForm.hpp"
#include "core/model/Track.hpp"
#include "core/model/TrackListing.hpp"

namespace orv::core::model {
namespace {

Game smb() {
    return Game{"smb",
                "Super Mario Bros.",
                GameSystem::NES,
                1985,
                std::nullopt,
                std::nullopt,
                {Composer{"koji-kondo", "Koji Kondo", {}}},
                {"SMB"},
                2,
                std::nullopt};
}

Track intro() {
    return Track{"0123456789abcdef:0", "smb",       "0123456789abcdef", 0, 1, "Overworld", 90000, 5000,
                 {"Ground"},           std::nullopt};
}

TEST(ModelRecordsTest, EqualityComparesEveryFieldAndAbsentDiffersFromPresent) {
    Game withPublisher = smb();
    withPublisher.publisher = Publisher{"nintendo", "Nintendo"};
    EXPECT_NE(smb(), withPublisher);
    EXPECT_EQ(smb(), smb());

    EXPECT_EQ(intro(), intro());
    Track other = intro();
    other.alternateTitles.push_back("Main");
    EXPECT_NE(intro(), other);
    other = intro();
    other.exclusiveRegion = Region::PAL;
    EXPECT_NE(intro(), other);
}

TEST(ModelRecordsTest, TextFormNamesEveryFieldInOrder) {
    Game game = smb();
    game.publisher = Publisher{"nintendo", "Nintendo"};
    EXPECT_EQ(textOf(game),
              "Game(id=smb, title=Super Mario Bros., system=NES, releaseYear=1985, "
              "publisher=Publisher(id=nintendo, name=Nintendo), developer=null, "
              "composers=[Composer(id=koji-kondo, name=Koji Kondo, alternateNames=[])], alternateTitles=[SMB], "
              "trackCount=2, artwork=null)");

    SoundtrackSource source{
        "0123456789abcdef", "smb",          "smb.nsf", std::string(64, 'a'), SoundtrackFormat::NSF, "asset:nsf/smb.nsf",
        std::nullopt,       Region::NTSC_J, true};
    EXPECT_EQ(textOf(source),
              "SoundtrackSource(id=0123456789abcdef, gameId=smb, fileName=smb.nsf, sha256=" + std::string(64, 'a') +
                  ", format=NSF, location=asset:nsf/smb.nsf, sourceUrl=null, region=NTSC_J, verified=true)");

    TrackListing listing{intro(), "Super Mario Bros.", "asset:art/smb.png", GameSystem::NES};
    EXPECT_EQ(textOf(listing),
              "TrackListing(track=Track(id=0123456789abcdef:0, gameId=smb, sourceId=0123456789abcdef, "
              "subsongIndex=0, position=1, title=Overworld, lengthMs=90000, fadeMs=5000, alternateTitles=[Ground], "
              "exclusiveRegion=null), gameTitle=Super Mario Bros., gameArtwork=asset:art/smb.png, gameSystem=NES)");
}

}  // namespace
}  // namespace orv::core::model
