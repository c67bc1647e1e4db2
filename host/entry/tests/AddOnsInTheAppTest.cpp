// The add-on packs as a new user meets them: the core on a temporary home, its own installer and catalog.db, a
// loopback HTTPS server with the index and a test-made pack, and the welcome and settings of the real root.
#include "host/entry/OrveltideLinux.hpp"
#include "host/entry/tests/RootDriver.hpp"
#include "host/entry/tests/TestCore.hpp"
#include "platform/hash/Sha256.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/BytesOf.hpp"
#include "testing/ReadDatabase.hpp"
#include "testing/TarFixture.hpp"
#include "testing/TempDir.hpp"
#include "testing/XzFixture.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/test/ComposeTester.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace orv::host::entry {
namespace {

using orv::testing::bytesOf;
using orv::testing::http::LoopbackHttpsServer;
using ui::semantics::TreeMode;
using Bytes = std::vector<std::uint8_t>;

// A tar.xz pack of addon.json and two NSF files.
Bytes makePack(const std::string& id) {
    // The tar is stored in uncompressed LZMA2 chunks, so the 100,000 zero bytes added to each song
    // keep their size in the pack. That makes it over 200,000 bytes long, enough for a download to
    // be stopped visibly halfway.
    Bytes tar;
    orv::testing::addFile(tar, "addon.json", bytesOf(R"({"id":")" + id + R"(","format":4,"version":"3.0"})"));
    for (int i = 0; i < 2; ++i) {
        Bytes song = orv::shared::music::makeNsf({.title = "Pack Tune " + std::to_string(i)});
        song.resize(song.size() + 100'000, 0);
        orv::testing::addFile(tar, "nsf/Tune " + std::to_string(i) + ".nsf", song);
    }
    orv::testing::addEnd(tar);
    Bytes lzma2 = orv::testing::uncompressedChunks(tar);
    // The zero control byte ends the LZMA2 data; a decoder would otherwise expect another chunk.
    lzma2.push_back(0x00);
    return orv::testing::xzStream({orv::testing::XzBlock{.lzma2 = lzma2, .content = tar}});
}

// Runs the real core against the loopback server and drives its root through a tester. The members
// are built in the order they stand, so `posts` must come before `main`, whose initializer uses
// it. Core and tester are made in SetUp, once the server has its replies.
class AddOnsInTheAppTest : public ::testing::Test {
  protected:
    orv::testing::TempDir home;
    LoopbackHttpsServer server;
    const Bytes pack = makePack("famicom-nes");
    orv::testing::PostSignal posts;
    std::shared_ptr<platform::concurrent::MainDispatcher> main = orv::testing::pumpedMain(posts);
    std::unique_ptr<OrveltideLinux> core;
    std::unique_ptr<ui::test::ComposeTester> tester;

    // One pack's object in the index. Size and hash are computed from the very bytes passed in, so
    // the entry agrees with the pack when those same bytes are served.
    std::string entry(const std::string& id, const Bytes& bytes) {
        return R"({"id":")" + id + R"(","version":"3.0","url":")" + server.url("/packs/" + id + ".tar.xz") +
               R"(","bytes":)" + std::to_string(bytes.size()) + R"(,"sha256":")" + platform::hash::Sha256::hex(bytes) +
               R"(","format":4})";
    }

    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The NES pack is served, held halfway until the test releases it; the MSX pack's file answers 404.
        server.reply("/addons.json", {.body = R"({"format":1,"addons":[)" + entry("famicom-nes", pack) + "," +
                                              entry("msx", makePack("msx")) + "]}"});
        server.reply("/packs/famicom-nes.tar.xz",
                     {.body = std::string(pack.begin(), pack.end()), .stallAfter = pack.size() / 2});
        // The core has to be pointed at the loopback index and given the server's own authority
        // before it is built. Its root can be asked for only after start, which is why setContent
        // comes last.
        auto options = testing::testCoreOptions(home.path(), main);
        options.addOnIndexUrl = server.url("/addons.json");
        options.addOnAuthorityPem = LoopbackHttpsServer::authorityPem();
        core = std::make_unique<OrveltideLinux>(std::move(options));
        core->start({});
        tester = std::make_unique<ui::test::ComposeTester>(ui::test::ComposeTestOptions{.width = 1280, .height = 800});
        tester->setContent(core->rootContent());
    }
    void TearDown() override {
        // Released first, so a test that failed before its own release leaves no reply held. The
        // tester goes before the core whose content it shows, and the tasks still queued on the
        // main thread run while home and server exist.
        server.release();
        tester.reset();
        core.reset();
        main->runUntilIdle();
    }

    std::vector<ui::semantics::SemanticsNode> nodes(const std::string& text) {
        return testing::nodesWithText(*tester, text);
    }
    bool shown(const std::string& text) { return !nodes(text).empty(); }
    // Clicks the first node labelled `text` once it takes clicks (after scrolling to it when `scroll`).
    void press(const std::string& text, bool scroll = false) {
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(until([&] { return testing::takesClicks(*tester, text); })) << text << " never took clicks";
        if (scroll)
            tester->performScrollTo(nodes(text).at(0));
        // The node is looked up again, because scrolling may have moved it.
        tester->performClick(nodes(text).at(0));
    }
    template <typename F>
    bool until(F done) {
        return testing::runUntil(*main, posts, *tester, done);
    }
    // The first progress bar with a known fraction, as 0 to 1; bars that only show activity are
    // skipped. Empty when there is none, so callers test it before reading the value.
    std::optional<float> bar() {
        for (const auto& node : tester->semanticsTree(TreeMode::UNMERGED)) {
            const auto& range = node.config.progressBarRangeInfo;
            if (range && !range->isIndeterminate())
                return range->current;
        }
        return std::nullopt;
    }
    // Reads the catalog file itself, not the screen, to tell which pack tracks are really in the
    // library. The ORDER BY lets a test compare the result with a fixed list.
    std::vector<std::string> packLocations() {
        SQLite::Database database = orv::testing::openForReading(home / "app" / "catalog.db");
        SQLite::Statement query(
            database, "SELECT location FROM soundtrack_source WHERE location LIKE 'addon:%' ORDER BY location");
        std::vector<std::string> locations;
        while (query.executeStep())
            locations.push_back(query.getColumn(0).getString());
        return locations;
    }
};

TEST_F(AddOnsInTheAppTest, APackIsDownloadedFromTheWelcomeAndUninstalledInTheSettings) {
    ASSERT_TRUE(until([&] { return shown("Welcome to Orveltide"); }));
    // The index's sizes come to the two packs it lists.
    ASSERT_TRUE(until([&] {
        // The trailing colon and space matter: they keep the buttons labelled plain "Download" out
        // of the count.
        const ui::semantics::SemanticsMatcher sized{"a download size", [](const ui::semantics::SemanticsNode& node) {
                                                        return node.config.text &&
                                                               node.config.text->starts_with("Download: ");
                                                    }};
        return tester->onAllNodes(sized, TreeMode::UNMERGED).size() == 2;
    }));

    press("Download");
    // The reply stalls at half the pack, so the bar cannot run on to the end before it is read.
    ASSERT_TRUE(until([&] { return bar() && *bar() > 0.45f; }));
    EXPECT_NEAR(*bar(), 0.5f, 0.01f) << "the server holds half the pack";
    server.release();
    ASSERT_TRUE(until([&] { return shown("Famicom / NES installed"); }));
    EXPECT_TRUE(shown("Installed"));
    // Each location is "addon:", the pack's id and the path inside the tar. The pack's addon.json
    // gets no row, only its two songs do.
    EXPECT_EQ(packLocations(),
              (std::vector<std::string>{"addon:famicom-nes/nsf/Tune 0.nsf", "addon:famicom-nes/nsf/Tune 1.nsf"}));

    // This moves the tester's clock, so the notice runs out without the test really waiting.
    tester->advanceTimeBy(4'000);
    EXPECT_FALSE(shown("Famicom / NES installed")) << "a success shows 4 s";

    // A pack whose file is missing says so under its row and in a failure notice, shown for 8 s.
    press("Download");
    // The NES pack is installed by now, so the first "Download" left belongs to the MSX row, whose
    // file the server does not have.
    ASSERT_TRUE(until([&] { return shown("MSX could not be installed"); }));
    EXPECT_TRUE(shown("This pack is not available right now. Try again later or update the app."));
    // Checked on both sides of the limit: still there at 7,900 ms, gone at 7,900 + 100 = 8,000 ms.
    tester->advanceTimeBy(7'900);
    EXPECT_TRUE(shown("MSX could not be installed"));
    tester->advanceTimeBy(100);
    EXPECT_FALSE(shown("MSX could not be installed"));
    EXPECT_TRUE(shown("This pack is not available right now. Try again later or update the app."))
        << "the row keeps its problem";

    // A failed pack does not hold up the welcome; its next page still opens.
    press("Next");
    ASSERT_TRUE(until([&] { return shown("Choose a look"); }));
    press("Finish");
    ASSERT_TRUE(until([&] { return !shown("Choose a look"); }));

    // The settings list the installed pack with its uninstall button; the question comes first.
    tester->performClick(tester->onNodeWithContentDescription("Settings"));
    // Scrolled to first, as the pack's row may lie below the visible part of the settings.
    press("Uninstall", true);
    ASSERT_TRUE(until([&] { return shown("Uninstall Famicom / NES? Its games and tracks leave your library."); }));
    EXPECT_EQ(packLocations().size(), 2u) << "nothing goes before the answer";
    // With the question open, "Uninstall" is on the row's button and on the question's. The last
    // one confirms; the first would be the row's again.
    tester->performClick(nodes("Uninstall").back());
    ASSERT_TRUE(until([&] { return shown("Famicom / NES uninstalled"); }));
    // By the time the notice appears the pack's rows must already be gone, so this is checked
    // without waiting.
    EXPECT_TRUE(packLocations().empty());
}

}  // namespace
}  // namespace orv::host::entry
