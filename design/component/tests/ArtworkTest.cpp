#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "design/component/Emblem.hpp"
#include "design/component/OrvelArtwork.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "testing/WaitUntil.hpp"
#include "ui/image/PngEncoder.hpp"

namespace orv::design::component {
namespace {

using testing::ComponentHost;
using ui::graphics::Color;
using ui::layout::Modifier;
using ui::unit::Dp;
using ui::unit::IntRect;

using Bytes = std::vector<std::uint8_t>;

// A w x h PNG in two colours, a 1 px checkerboard.
Bytes checkerPng(int w, int h, Color a = Color::RED, Color b = Color::BLUE) {
    ui::image::RgbaImage image{w, h, Bytes(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Color c = (x + y) % 2 ? b : a;
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.red(), p[1] = c.green(), p[2] = c.blue(), p[3] = c.alpha();
        }
    }
    return ui::image::encodePng(image);
}

// Pictures by key, counting the calls; a key in `failing` throws, one without a picture gives none.
struct FakeLoader final : ArtworkLoader {
    std::map<std::string, Bytes> pictures;
    std::set<std::string> failing;
    std::vector<std::string> calls;

    std::optional<Bytes> load(const std::string& key) override {
        calls.push_back(key);
        if (failing.count(key))
            throw std::runtime_error("unreadable");
        auto at = pictures.find(key);
        return at == pictures.end() ? std::nullopt : std::optional<Bytes>(at->second);
    }
};

class ArtworkImagesCache : public platform::concurrent::testing::MainThreadTest {
  public:
    using MainThreadTest::main;
    using MainThreadTest::scope;
};

platform::concurrent::Task<void> loadAll(ArtworkImages& images, std::vector<std::string> keys,
                                         std::shared_ptr<std::vector<bool>> found) {
    for (auto& key : keys)
        found->push_back(co_await images.load(key) != nullptr);
}

// Loads the keys one after another on the test's main dispatcher; whether each gave a picture.
std::vector<bool> loadInTurn(ArtworkImagesCache& test, ArtworkImages& images, std::vector<std::string> keys) {
    auto found = std::make_shared<std::vector<bool>>();
    auto job = test.scope->launch(loadAll(images, std::move(keys), found));
    test.main->runUntilIdle();
    EXPECT_TRUE(job->isCompleted());
    return *found;
}

struct Fixture {
    std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
    Fixture() {
        for (const char* key : {"a", "b", "c", "d"})
            loader->pictures[key] = checkerPng(4, 2);
    }
};

TEST_F(ArtworkImagesCache, keepsTheMostRecentlyUsedWithinItsCapacity) {
    Fixture f;
    ArtworkImages images(f.loader, 2, main);
    EXPECT_EQ(loadInTurn(*this, images, {"a", "b", "c"}), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(images.peek("a"), nullptr);
    EXPECT_NE(images.peek("b"), nullptr);
    EXPECT_NE(images.peek("c"), nullptr);
    // b is a hit (no loader call) and becomes the newest, so d pushes c out.
    EXPECT_EQ(loadInTurn(*this, images, {"b", "d"}), (std::vector<bool>{true, true}));
    EXPECT_EQ(f.loader->calls, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_NE(images.peek("b"), nullptr);
    EXPECT_EQ(images.peek("c"), nullptr);
    EXPECT_NE(images.peek("d"), nullptr);
    EXPECT_EQ(images.keptBytes(), 2u * 4 * 2 * 4);
}

TEST_F(ArtworkImagesCache, keepsNothingAtCapacityZeroAndNoFailure) {
    Fixture f;
    f.loader->failing.insert("b");
    f.loader->pictures["c"] = {1, 2, 3};
    ArtworkImages none(f.loader, 0, main);
    EXPECT_EQ(loadInTurn(*this, none, {"a", "a"}), (std::vector<bool>{true, true}));
    EXPECT_EQ(none.peek("a"), nullptr);
    EXPECT_EQ(none.keptBytes(), 0u);

    // A failing loader, bytes that do not decode and no picture all give none and are asked again next time.
    f.loader->calls.clear();
    ArtworkImages images(f.loader, 8, main);
    EXPECT_EQ(loadInTurn(*this, images, {"b", "c", "x", "b", "c", "x"}),
              (std::vector<bool>{false, false, false, false, false, false}));
    EXPECT_EQ(f.loader->calls.size(), 6u);
    EXPECT_EQ(images.keptBytes(), 0u);
}

TEST_F(ArtworkImagesCache, keepsAtMostItsBytesOfPixelsAndNeverAPictureLargerThanThem) {
    Fixture f;
    f.loader->pictures["big"] = checkerPng(20, 10);
    // 4 x 2 pictures are 32 bytes each; 20 x 10 is 800.
    ArtworkImages images(f.loader, 64, main, 100);
    EXPECT_EQ(loadInTurn(*this, images, {"a", "b", "c", "d"}), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(images.peek("a"), nullptr);
    EXPECT_NE(images.peek("b"), nullptr);
    EXPECT_EQ(images.keptBytes(), 96u);
    EXPECT_EQ(loadInTurn(*this, images, {"big"}), (std::vector<bool>{true}));
    EXPECT_EQ(images.peek("big"), nullptr);
    EXPECT_EQ(images.keptBytes(), 96u);
}

TEST(ArtworkTest, emblemKeysAreTheirSeeds) {
    EXPECT_EQ(emblemSeedOf("emblem:42"), "42");
    EXPECT_EQ(emblemSeedOf("emblem:"), "");
    EXPECT_EQ(emblemSeedOf("Emblem:42"), std::nullopt);
    EXPECT_EQ(emblemSeedOf(" emblem:42"), std::nullopt);
    EXPECT_EQ(emblemSeedOf("fetched:title.png"), std::nullopt);
}

TEST(ArtworkTest, picturesAreScaledToFitAndCentred) {
    EXPECT_EQ(pictureRect({256, 224}, {300, 300}), (IntRect{0, 19, 300, 282}));
    EXPECT_EQ(pictureRect({1000, 1000}, {100, 50}), (IntRect{25, 0, 75, 50}));
    EXPECT_EQ(pictureRect({16, 16}, {48, 40}), (IntRect{4, 0, 44, 40}));
}

// OrvelArtwork of `key` filling a 48 x 40 px scene, under a cache over `loader` whose loads run on the scene's
// main dispatcher (so waitForIdle finishes them).
struct ArtworkHost : ComponentHost {
    std::shared_ptr<ArtworkImages> images;
    ui::runtime::MutableState<std::optional<std::string>> key;

    ArtworkHost(std::shared_ptr<ArtworkLoader> loader, std::optional<std::string> first, int w = 48, int h = 40)
        : ComponentHost({.width = w, .height = h, .density = {1}}), key(std::move(first)) {
        images = std::make_shared<ArtworkImages>(std::move(loader), 64, tester.sharedDispatcher());
    }
    void show(bool withProvider = true) {
        setContent([this, withProvider] {
            auto art = [this] { OrvelArtwork(key.value(), Modifier().fillMaxSize()); };
            if (withProvider)
                ui::runtime::CompositionLocalProvider({LocalArtworkImages.provides(images)}, art);
            else
                art();
        });
    }
};

// The placeholder in the dark scheme: the Note icon in the 20 px square at (14, 10), so 1 px cells from (18, 14),
// in the dimmed text colour on the surface.
void expectPlaceholder(const ComponentHost& host) {
    EXPECT_EQ(host.pixel(0, 0), theme::DarkOrvelColors.surface);
    EXPECT_EQ(host.pixel(18 + 5, 14 + 1), theme::DarkOrvelColors.textDim) << "the Note's top bar";
    EXPECT_EQ(host.pixel(18 + 4, 14 + 1), theme::DarkOrvelColors.surface);
}

TEST(ArtworkTest, noKeyAnEmblemKeyAndAFailingKey) {
    auto loader = std::make_shared<FakeLoader>();
    loader->failing.insert("broken");
    ArtworkHost host(loader, std::nullopt);
    host.show();
    expectPlaceholder(host);

    host.key.setValue("emblem:");
    host.tester.waitForIdle();
    const Emblem empty = Emblem::of("");
    // 48 x 40: cells of 4 px from (4, 0).
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(host.pixel(4 + 4 * c, 4 * r), Color(empty.cells[static_cast<size_t>(r * 10 + c)]));
    }
    host.key.setValue("emblem:game-7");
    host.tester.waitForIdle();
    EXPECT_TRUE(loader->calls.empty()) << "emblem keys never reach the loader";

    host.key.setValue("broken");
    host.tester.waitForIdle();
    expectPlaceholder(host);
    host.key.setValue(std::nullopt);
    host.tester.waitForIdle();
    host.key.setValue("broken");
    host.tester.waitForIdle();
    EXPECT_EQ(loader->calls, (std::vector<std::string>{"broken", "broken"}));
}

TEST(ArtworkTest, enlargedPicturesKeepHardPixelsAndACachedOneShowsOnTheFirstFrame) {
    auto loader = std::make_shared<FakeLoader>();
    loader->pictures["tiny"] = checkerPng(16, 16);
    ArtworkHost host(loader, "tiny");
    host.show();
    // 16 x 16 at 2.5: 40 x 40 at (4, 0), every pixel one of the two colours, the margins black.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 48; ++x) {
            Color c = host.pixel(x, y);
            if (x < 4 || x >= 44)
                EXPECT_EQ(c, Color::BLACK) << x << "," << y;
            else
                EXPECT_TRUE(c == Color::RED || c == Color::BLUE) << x << "," << y;
        }
    }
    EXPECT_EQ(loader->calls.size(), 1u);

    // A second host over the same cache shows the picture on its first frame, before any load has run.
    ComponentHost again({.width = 48, .height = 40, .density = {1}});
    auto images = host.images;
    again.setContent([images] {
        ui::runtime::CompositionLocalProvider({LocalArtworkImages.provides(images)},
                                              [] { OrvelArtwork("tiny", Modifier().fillMaxSize()); });
    });
    EXPECT_EQ(again.pixel(4, 0), Color::RED);
}

TEST(ArtworkTest, theDefaultCacheShowsBlackWhileLoadingThenThePlaceholder) {
    ComponentHost host({.width = 48, .height = 40, .density = {1}});
    host.setContent([] { OrvelArtwork("fetched:anything.png", Modifier().fillMaxSize()); });
    // The default cache loads on the IO pool: the first frames are black.
    EXPECT_EQ(host.pixel(0, 0), Color::BLACK);
    // The placeholder's ground is black too: its Note shows once the load has failed.
    ASSERT_TRUE(
        orv::testing::keepUntil([&host] { host.tester.waitForIdle(); },
                                [&host] { return host.pixel(18 + 5, 14 + 1) == theme::DarkOrvelColors.textDim; }));
    expectPlaceholder(host);
}

TEST(ArtworkTest, aDescriptionMakesTheArtworkAnImage) {
    ComponentHost host({.width = 48, .height = 40, .density = {1}});
    host.setContent([] { OrvelArtwork(std::nullopt, Modifier().fillMaxSize(), "Cover"); });
    auto node = host.tester.onNodeWithContentDescription("Cover");
    EXPECT_EQ(node.config.role, ui::layout::Role::IMAGE);
}

}  // namespace
}  // namespace orv::design::component
