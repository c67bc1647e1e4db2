/*
 * Checks how a picture's location is routed to the source that holds it. Locations starting with
 * "fetched:" go to the picture store, those starting with "addon:" go to the packs, and the others
 * go to the fallback loader. The fakes count their reads and the loader records its keys, so the
 * tests can tell a refused location from one that was looked up and not found.
 */
#include "services/library/LibraryArtwork.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "services/library/tests/LibraryFakes.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace orv::services::library {
namespace {

using namespace fakes;

// Stands in for the fallback loader. The key is recorded before a failure is thrown, so failed
// loads show up in keys too.
class RecordingLoader {
  public:
    std::vector<std::string> keys;
    std::optional<Bytes> answer;
    bool cancel = false;
    std::optional<Bytes> load(const std::string& key) {
        keys.push_back(key);
        if (cancel)
            throw platform::concurrent::CancelledError{};
        if (key == "throw")
            throw std::runtime_error("broken");
        return answer;
    }
};

class LibraryArtworkTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordingLoader> fallback = std::make_shared<RecordingLoader>();
    std::shared_ptr<FakeAddOns> addOns = std::make_shared<FakeAddOns>();
    std::shared_ptr<FakePictures> pictures = std::make_shared<FakePictures>();
    // Members are built in the order they are declared, so this one must stay below the three it
    // uses.
    LibraryArtwork artwork{[this](const std::string& key) { return fallback->load(key); }, addOns, pictures};

    LibraryArtworkTest() {
        // "a.b.png" has bytes in the store although its name is not valid. If the name check were
        // dropped, the refusal test would receive "never" instead of nothing.
        pictures->pictures = {{"local-1.png", bytesOf("fetched")}, {"a.b.png", bytesOf("never")}};
        addOns->addPack("nes", "1");
        addOns->packs["nes"] = {{"artwork/title.png", bytesOf("pack")},
                                {"artwork/sub/deep.png", bytesOf("deep")},
                                {"nsf/song.nsf", bytesOf("music")},
                                {"manifest.json", bytesOf("{}")}};
        fallback->answer = bytesOf("fallback");
    }
};

TEST_F(LibraryArtworkTest, ResolvesEachKindOfLocation) {
    struct Case {
        std::string location;
        std::optional<Bytes> bytes;
    };
    const std::vector<Case> cases = {
        {"fetched:local-1.png", bytesOf("fetched")},
        {"fetched:missing.png", std::nullopt},
        {"addon:nes/artwork/title.png", bytesOf("pack")},
        {"addon:other/artwork/title.png", std::nullopt},  // no such pack: its read fails
    };
    for (const auto& c : cases)
        EXPECT_EQ(artwork.load(c.location), c.bytes) << c.location;
    EXPECT_TRUE(fallback->keys.empty());

    EXPECT_EQ(artwork.load("asset:nsf/title.png"), bytesOf("fallback"));
    // An ordinary failure of the loader becomes "no picture"; the key list below proves that the
    // loader was really asked.
    EXPECT_EQ(artwork.load("throw"), std::nullopt);
    EXPECT_EQ(fallback->keys, (std::vector<std::string>{"asset:nsf/title.png", "throw"}));
}

TEST_F(LibraryArtworkTest, RefusesLocationsOutsideThePicturesWithoutReading) {
    for (const std::string location :
         {"fetched:a.b.png", "fetched:_x.png", "fetched:a b.png", "fetched:../local-1.png", "addon:nes/nsf/song.nsf",
          "addon:nes/manifest.json", "addon:nes/artwork/sub/deep.png", "addon:nes/artwork/", "addon:nes",
          "addon:Nes/artwork/title.png", "addon:nes/artwork/../nsf/song.nsf"})
        EXPECT_EQ(artwork.load(location), std::nullopt) << location;
    // The counters stay at zero, so the refusal comes from the location's form and not from a
    // failed lookup.
    EXPECT_EQ(pictures->reads.load(), 0);
    EXPECT_EQ(addOns->reads.load(), 0);
    EXPECT_TRUE(fallback->keys.empty());
}

TEST_F(LibraryArtworkTest, CancellationPassesThrough) {
    fallback->cancel = true;
    EXPECT_THROW(artwork.load("asset:nsf/title.png"), platform::concurrent::CancelledError);
}

}  // namespace
}  // namespace orv::services::library
