#include "services/library/SongFiles.hpp"

#include "shared/music/GsfMaker.hpp"
#include "shared/music/NsfMaker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::services::library {
namespace {

using shared::music::makeMiniGsf;

TEST(SongFilesTest, LibrariesOfGsfSongsOnly) {
    EXPECT_EQ(SongFiles::librariesOf(makeMiniGsf({.library = "a.gsflib", .tags = {.extra = {{"_lib2", "b.gsflib"}}}})),
              (std::vector<std::string>{"a.gsflib", "b.gsflib"}));
    EXPECT_TRUE(SongFiles::librariesOf(shared::music::makeNsf({})).empty());
    EXPECT_TRUE(SongFiles::librariesOf(shared::music::makeGsf({})).empty());

    auto otherVersion = makeMiniGsf({.library = "a.gsflib"});
    otherVersion[3] = 0x01;
    EXPECT_TRUE(SongFiles::librariesOf(otherVersion).empty());

    // Exactly a header: valid, no tags.
    std::vector<std::uint8_t> header = {'P', 'S', 'F', 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(SongFiles::librariesOf(header).empty());
    header.pop_back();
    EXPECT_TRUE(SongFiles::librariesOf(header).empty());
    // A program size reaching past the end: no PSF file, no libraries.
    auto cut = makeMiniGsf({.library = "a.gsflib"});
    cut[8] = 0xFF;
    cut[9] = 0xFF;
    EXPECT_TRUE(SongFiles::librariesOf(cut).empty());
}

TEST(SongFilesTest, LibraryNameNextToTheSong) {
    struct Case {
        std::string song;
        std::string library;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"set@song.minigsf", "lib.gsflib", "set@lib.gsflib"},
        {"@song.minigsf", "lib.gsflib", "lib.gsflib"},
        {"song.minigsf", "lib.gsflib", "lib.gsflib"},
        {"a@b@song.minigsf", "lib.gsflib", "a@lib.gsflib"},
        {"song.minigsf", "", std::nullopt},
        {"song.minigsf", ".lib.gsflib", std::nullopt},
        {"song.minigsf", "..", std::nullopt},
        {"song.minigsf", "dir/lib.gsflib", std::nullopt},
        {"song.minigsf", "dir\\lib.gsflib", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SongFiles::libraryName(c.song, c.library), c.expected) << c.song << " " << c.library;
}

}  // namespace
}  // namespace orv::services::library
