/*
 * Checks what a store gets from SoundtrackFileStore when it overrides only the required methods,
 * and the text that the seed and inspection results print.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/catalog/SeedResult.hpp"
#include "core/catalog/SoundtrackFacts.hpp"
#include "core/catalog/SoundtrackFileStore.hpp"

namespace orv::core::catalog {
namespace {

// Implements only what a store without packs, playlists or pictures has to.
class MinimalStore : public SoundtrackFileStore {
  public:
    std::string contentVersion() override { return "1"; }
    std::vector<std::string> listFiles() override { return {"a.nsf"}; }
    std::string locationOf(const std::string& name) override { return "asset:" + name; }
    std::vector<std::uint8_t> read(const std::string&) override { return {}; }
    // The only source of manifests here: forEachManifest is not overridden, so its inherited body
    // has to get them from this list.
    std::vector<std::string> readManifests() override { return {"first", "second", "third"}; }
};

TEST(SoundtrackFileStoreTest, defaultBodiesPassManifestsInOrderAndKnowNothingElse) {
    MinimalStore store;
    std::vector<std::string> seen;
    store.forEachManifest([&](const std::string& text) { seen.push_back(text); });
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(store.knownChecksums().empty());
    EXPECT_TRUE(store.listArtwork().empty());
    // No playlist is an absent value, which a caller can tell from an empty text.
    EXPECT_EQ(store.readPlaylist("a.nsf"), std::nullopt);
}

TEST(SoundtrackFileStoreTest, textForms) {
    std::ostringstream text;
    text << SeedResult{};
    // Compared as a whole, so renaming, reordering or adding a printed field breaks the test.
    EXPECT_EQ(text.str(), "SeedResult(seeded=false, gameCount=0, trackCount=0, warnings=[], elapsedMs=0)");

    std::ostringstream inspected;
    // The missing author has to print as null, and the track has to appear nested inside the
    // brackets of the list.
    inspected << InspectedSoundtrack{"T", std::nullopt, "GG", {{"a", 1000, 0}}};
    EXPECT_EQ(inspected.str(),
              "InspectedSoundtrack(title=T, author=null, system=GG, tracks=[InspectedTrack(title=a, lengthMs=1000, "
              "fadeMs=0)])");
}

}  // namespace
}  // namespace orv::core::catalog
