// The add-ons dialog over the real installer: its jobs, the real downloader and unpacking, over pack storage and
// a pack server in memory, all on the test host's main dispatcher.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/archive/ZlibGlue.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "feature/settings/AddOnSnackbar.hpp"
#include "feature/settings/AddOnsDialog.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/lang/Overloaded.hpp"
#include "services/addons/AddOnInstaller.hpp"
#include "services/addons/tests/FakePackServer.hpp"
#include "services/library/tests/MemoryAddOnStorage.hpp"
#include "services/library/tests/RecordingLog.hpp"
#include "testing/BytesOf.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/ZipFixture.hpp"
#include "ui/lifecycle/CollectAsState.hpp"

namespace orv::feature::settings {
namespace {

namespace concurrent = platform::concurrent;
using core::addons::AddOnStatus;
using design::component::testing::ComponentHost;
using orv::testing::bytesOf;
using ui::semantics::hasText;
using ui::semantics::TreeMode;
using Bytes = std::vector<std::uint8_t>;

const std::string INDEX = "https://maker.test/app/data/orveltide/addons.json";

Bytes packFor(const std::string& id) {
    Bytes song = bytesOf("NESM\x1A");
    song.resize(64, 0);
    return orv::testing::FixtureZip{
        .entries = {{.name = "addon.json", .data = bytesOf(R"({"id":")" + id + R"(","format":4,"version":"2.1"})")},
                    {.name = "nsf/Song.nsf", .data = song}}}
        .bytes();
}

std::string entryJson(const std::string& id, const Bytes& pack) {
    return R"({"id":")" + id + R"(","version":"2.1","url":"https://packs.test/)" + id + R"(.zip","bytes":)" +
           std::to_string(pack.size()) + R"(,"sha256":")" + platform::hash::Sha256::hex(pack) +
           R"(","format":4,"unpackedBytes":2500000})";
}

struct AddOnInstallFlowTest : ::testing::Test {
    AddOnInstallFlowTest() {
        // The Game Boy pack is served; the MSX pack is in the index but its file answers 404.
        server->files["https://packs.test/game-boy.zip"] = packFor("game-boy");
        server->files[INDEX] = bytesOf(R"({"format":1,"addons":[)" + entryJson("game-boy", packFor("game-boy")) + "," +
                                       entryJson("msx", packFor("msx")) + "]}");
        installer = std::make_shared<services::addons::AddOnInstaller>(services::addons::AddOnInstaller::Given{
            .storage = storage,
            .downloader = std::make_shared<core::addons::AddOnDownloader>(server),
            .indexUrl = INDEX,
            .refreshCatalog = [](std::stop_token) {},
            .appScope = &scope,
            .log = std::make_shared<services::library::testing::RecordingLog>(),
            .knownPacks = {{"game-boy", "GAME_BOY"}, {"msx", "MSX"}},
            .gzip = core::archive::platformGzip,
            .background = pool,
            .playerCallback = [](const std::string&, std::stop_token) {},
            .io = host.tester.sharedDispatcher(),
        });
        host.setContent([this] {
            const std::vector<core::addons::AddOnState> packs =
                ui::lifecycle::collectAsState(installer->states()).value();
            AddOnsDialog(
                SettingsState{.addOns = packs},
                [this](const SettingsIntent& i) {
                    std::visit(platform::lang::Overloaded{
                                   [&](const intent::InstallAddOn& install) { installer->install(install.id); },
                                   [&](const intent::UninstallAddOn& uninstall) { installer->uninstall(uninstall.id); },
                                   [](const auto&) {}},
                               i);
                },
                [] {}, [this] { AddOnSnackbar(installer); });
        });
        installer->lookUpSizes();
        until([&] { return has("Installed: 2.5 MB"); });
    }
    ~AddOnInstallFlowTest() override {
        scope.cancel();
        host.tester.waitForIdle();
    }

    bool has(const std::string& text) const {
        return !host.tester.onAllNodes(hasText(text), TreeMode::UNMERGED).empty();
    }
    // Runs the host until `done` holds; unpacking runs on the pool meanwhile.
    void until(const std::function<bool()>& done) {
        ASSERT_TRUE(orv::testing::keepUntil([this] { host.tester.waitForIdle(); }, done)) << "hung";
    }
    AddOnStatus statusOf(const std::string& id) const {
        for (const auto& state : installer->states().value()) {
            if (state.id == id)
                return state.status;
        }
        return AddOnStatus::NOT_INSTALLED;
    }
    void clickIn(const std::string& text, std::size_t index = 0) {
        host.tester.performClick(host.tester.onAllNodes(hasText(text)).at(index));
    }

    ComponentHost host{{.width = 600, .height = 700, .density = {1}}};
    concurrent::Scope scope{"the app scope", host.tester.sharedDispatcher()};
    std::shared_ptr<services::library::testing::MemoryAddOnStorage> storage =
        std::make_shared<services::library::testing::MemoryAddOnStorage>();
    std::shared_ptr<services::addons::testing::FakePackServer> server =
        std::make_shared<services::addons::testing::FakePackServer>();
    std::shared_ptr<concurrent::ThreadPool> pool = std::make_shared<concurrent::ThreadPool>("packs", "orv-packs", 2);
    std::shared_ptr<services::addons::AddOnInstaller> installer;
};

TEST_F(AddOnInstallFlowTest, APackIsDownloadedInstalledAndUninstalledWithItsNotices) {
    EXPECT_TRUE(has("Game Boy"));
    clickIn("Download", 0);
    until([&] { return statusOf("game-boy") == AddOnStatus::INSTALLED; });
    EXPECT_TRUE(has("Game Boy installed"));
    EXPECT_TRUE(has("Uninstall"));
    host.tester.advanceTimeBy(4000);
    EXPECT_FALSE(has("Game Boy installed"));

    clickIn("Uninstall");
    clickIn("Uninstall", 1);
    until([&] { return statusOf("game-boy") == AddOnStatus::NOT_INSTALLED; });
    until([&] { return has("Game Boy uninstalled"); });
    host.tester.advanceTimeBy(4000);
    EXPECT_FALSE(has("Game Boy uninstalled"));
}

TEST_F(AddOnInstallFlowTest, APackTheServerDoesNotHaveFailsWithItsReason) {
    const std::string reason = "This pack is not available right now. Try again later or update the app.";
    clickIn("Download", 1);
    until([&] { return has("MSX could not be installed"); });
    // Under the row and as the notice's detail.
    EXPECT_EQ(host.tester.onAllNodes(hasText(reason), TreeMode::UNMERGED).size(), 2u);
    host.tester.advanceTimeBy(7999);
    EXPECT_TRUE(has("MSX could not be installed"));
    host.tester.advanceTimeBy(1);
    EXPECT_FALSE(has("MSX could not be installed"));
    EXPECT_TRUE(has(reason));
}

}  // namespace
}  // namespace orv::feature::settings
