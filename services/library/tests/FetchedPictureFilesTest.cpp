/*
 * Pins which names count as fetched pictures and how such a name is turned into a "fetched:"
 * location and back.
 */
#include "services/library/FetchedPictureFiles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::services::library {
namespace {

TEST(FetchedPictureFilesTest, NamesAndLocations) {
    // The limit counts the stem without its extension: 100 characters pass here and 101 are
    // refused below.
    const std::string longest = std::string(100, 'a') + ".png";
    for (const std::string& name : std::vector<std::string>{"a.png", "0.png", "a_b-c.png", "local-1f.png", longest})
        EXPECT_TRUE(FetchedPictureFiles::isName(name)) << name;
    for (const std::string& name :
         std::vector<std::string>{".png", "-a.png", "_a.png", "a.PNG", "a.png.part", std::string(101, 'a') + ".png",
                                  "a b.png", "a/b.png", "a.b.png", "\xC3\xA4.png", ""})
        EXPECT_FALSE(FetchedPictureFiles::isName(name)) << name;

    EXPECT_EQ(FetchedPictureFiles::location("game-1.png"), "fetched:game-1.png");
    EXPECT_EQ(FetchedPictureFiles::nameOf("fetched:game-1.png"), "game-1.png");
    // The part after the prefix must itself be a valid name, so a location cannot lead out of the
    // picture folder.
    EXPECT_EQ(FetchedPictureFiles::nameOf("fetched:../x.png"), std::nullopt);
    EXPECT_EQ(FetchedPictureFiles::nameOf("Fetched:game-1.png"), std::nullopt);
    EXPECT_EQ(FetchedPictureFiles::nameOf("addon:p/artwork/a.png"), std::nullopt);
}

}  // namespace
}  // namespace orv::services::library
