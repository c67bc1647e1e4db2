#include "feature/settings/AddOnRow.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/addons/AddOnProblem.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "feature/settings/AddOnsDialog.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::feature::settings {
namespace {

using core::addons::AddOnProblem;
using core::addons::AddOnState;
using core::addons::AddOnStatus;
using design::component::testing::ComponentHost;
using ui::semantics::hasContentDescription;
using ui::semantics::hasText;
using ui::semantics::TreeMode;

// The texts a composable function gives, read in a composition under `language`.
template <typename F>
std::vector<std::string> composedTexts(const std::string& language, F&& read) {
    ComponentHost host({.width = 100, .height = 100, .density = {1}}, language);
    std::vector<std::string> texts;
    host.setContent([&] { texts = read(); });
    return texts;
}

TEST(AddOnRowTest, PackIdsGiveTheirNamesAndAnythingElseStaysAsItIs) {
    const std::vector<std::string> ids{"famicom-nes", "game-boy",  "game-boy-advance", "super-nes", "master-system",
                                       "mega-drive",  "pc-engine", "game-gear",        "msx"};
    const std::vector<std::string> names = composedTexts("en", [&] {
        std::vector<std::string> out;
        for (const std::string& id : ids)
            out.push_back(addOnName(id));
        for (const std::string odd : {"Game-Boy", " game-boy", "game-boy ", ""})
            out.push_back(addOnName(odd));
        return out;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Famicom / NES", "Game Boy", "Game Boy Advance", "Super Famicom / SNES",
                                               "Master System", "Mega Drive / Genesis", "PC Engine / TurboGrafx-16",
                                               "Game Gear", "MSX", "Game-Boy", " game-boy", "game-boy ", ""}));
}

TEST(AddOnRowTest, EveryProblemHasItsOwnTextInEveryLanguage) {
    std::set<std::string> keys;
    for (const AddOnProblem problem : core::addons::ADD_ON_PROBLEMS)
        keys.insert(problemMessage(problem).key);
    EXPECT_EQ(keys.size(), core::addons::ADD_ON_PROBLEMS.size());
    const auto texts = [](const std::string& language) {
        return composedTexts(language, [] {
            std::vector<std::string> out;
            for (const AddOnProblem problem : core::addons::ADD_ON_PROBLEMS)
                out.push_back(ui::foundation::stringResource(problemMessage(problem)));
            return out;
        });
    };
    const std::vector<std::string> english = texts("en");
    for (const std::string language : {"de", "es", "fr", "ja", "ko", "pt", "zh-CN", "zh-TW"}) {
        const std::vector<std::string> translated = texts(language);
        for (std::size_t i = 0; i < english.size(); ++i)
            EXPECT_NE(translated[i], english[i]) << language << " " << i;
    }
}

struct RowTest : ::testing::Test {
    explicit RowTest(std::string language = "en") : host({.width = 400, .height = 300, .density = {1}}, language) {}

    void show(AddOnState state, bool withUninstall = true) {
        shown.setValue(std::move(state));
        host.setContent([this, withUninstall] {
            ui::layout::Column([&] {
                AddOnRow(
                    shown.value(), [this] { calls.push_back("install"); },
                    withUninstall ? std::function<void()>([this] { calls.push_back("uninstall"); })
                                  : std::function<void()>());
            });
        });
    }
    bool has(const std::string& text) const {
        return !host.tester.onAllNodes(hasText(text), TreeMode::UNMERGED).empty();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const auto& node : host.tester.semanticsTree(TreeMode::UNMERGED)) {
            if (node.config.text)
                all.push_back(*node.config.text);
        }
        return all;
    }
    std::optional<float> bar(const std::string& description) const {
        const auto found = host.tester.onAllNodes(hasContentDescription(description), TreeMode::UNMERGED);
        // A spinner reports an indeterminate progress: no bar.
        if (found.empty() || !found.front().config.progressBarRangeInfo ||
            found.front().config.progressBarRangeInfo->isIndeterminate())
            return std::nullopt;
        return found.front().config.progressBarRangeInfo->current;
    }

    ComponentHost host;
    ui::runtime::MutableState<AddOnState> shown{AddOnState{}};
    std::vector<std::string> calls;
};

TEST_F(RowTest, EachStatusShowsItsLinesAndControl) {
    const std::string downloading = "Downloading Game Boy";
    show({.id = "game-boy"});
    EXPECT_EQ(texts(), (std::vector<std::string>{"Game Boy", "Download"}));
    host.tester.performClick(host.tester.onNode(hasText("Download")));
    EXPECT_EQ(calls, std::vector<std::string>{"install"});

    show({.id = "game-boy", .bytes = 12345678});
    EXPECT_TRUE(has("Download: 12.3 MB"));

    show({.id = "game-boy", .status = AddOnStatus::DOWNLOADING, .bytes = 45600000, .downloadedBytes = 3210000});
    EXPECT_TRUE(has("3.2 / 45.6 MB"));
    ASSERT_TRUE(bar(downloading));
    EXPECT_NEAR(*bar(downloading), 0.0704f, 1e-4f);
    show({.id = "game-boy", .status = AddOnStatus::DOWNLOADING, .bytes = 100, .downloadedBytes = 150});
    EXPECT_EQ(bar(downloading), 1.f);
    show({.id = "game-boy", .status = AddOnStatus::DOWNLOADING, .downloadedBytes = 150});
    EXPECT_EQ(texts(), std::vector<std::string>{"Game Boy"});
    EXPECT_EQ(bar(downloading), 0.f);
    show({.id = "game-boy", .status = AddOnStatus::DOWNLOADING, .bytes = 0, .downloadedBytes = 0});
    EXPECT_TRUE(has("0 / 0 KB"));
    EXPECT_EQ(bar(downloading), 0.f);

    show({.id = "game-boy", .status = AddOnStatus::INSTALLING, .bytes = 5, .installedBytes = 2500000});
    EXPECT_EQ(texts(), (std::vector<std::string>{"Game Boy", "Installing…", "Installed: 2.5 MB"}));
    EXPECT_EQ(host.tester.onAllNodes(hasContentDescription("Installing Game Boy"), TreeMode::UNMERGED).size(), 1u);
    EXPECT_FALSE(bar("Installing Game Boy"));
    show({.id = "game-boy", .status = AddOnStatus::INSTALLING, .installProgress = 0.25f});
    EXPECT_EQ(bar("Installing Game Boy"), 0.25f);

    show({.id = "game-boy", .status = AddOnStatus::INSTALLED});
    EXPECT_TRUE(has("Uninstall"));
    show({.id = "game-boy", .status = AddOnStatus::INSTALLED}, false);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Game Boy", "Installed"}));

    show({.id = "game-boy", .status = AddOnStatus::UNINSTALLING});
    EXPECT_EQ(host.tester.onAllNodes(hasContentDescription("Uninstalling Game Boy"), TreeMode::UNMERGED).size(), 1u);
    EXPECT_TRUE(has("Uninstalling…"));
}

// Cancel shows under the bar while a pack downloads, and only then.
TEST_F(RowTest, ADownloadingRowOffersCancel) {
    const auto showWithCancel = [this](AddOnState state) {
        shown.setValue(std::move(state));
        host.setContent([this] {
            ui::layout::Column([&] {
                AddOnRow(
                    shown.value(), [this] { calls.push_back("install"); }, [this] { calls.push_back("uninstall"); },
                    [this] { calls.push_back("cancel"); });
            });
        });
        host.tester.waitForIdle();
    };
    showWithCancel({.id = "game-boy", .status = AddOnStatus::DOWNLOADING, .bytes = 100, .downloadedBytes = 10});
    ASSERT_TRUE(has("Cancel"));
    EXPECT_TRUE(bar("Downloading Game Boy"));
    const auto cancel = host.tester.onNode(hasText("Cancel"));
    EXPECT_GT(cancel.boundsInRoot.top,
              host.tester.onAllNodes(hasContentDescription("Downloading Game Boy"), TreeMode::UNMERGED)
                  .front()
                  .boundsInRoot.top)
        << "under the bar";
    host.tester.performClick(cancel);
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
    for (const AddOnStatus status :
         {AddOnStatus::NOT_INSTALLED, AddOnStatus::INSTALLING, AddOnStatus::INSTALLED, AddOnStatus::UNINSTALLING}) {
        showWithCancel({.id = "game-boy", .status = status});
        EXPECT_FALSE(has("Cancel")) << status;
    }
}

TEST_F(RowTest, TheProblemLineFollowsEveryStatus) {
    const std::string line = "The pack could not be uninstalled. Try again.";
    for (const AddOnStatus status : core::addons::ADD_ON_STATUSES) {
        SCOPED_TRACE(core::addons::nameOf(status));
        show({.id = "msx", .status = status, .problem = AddOnProblem::NOT_REMOVED});
        ASSERT_TRUE(has(line));
        EXPECT_GT(host.boundsOfText(line).top, host.boundsOfText("MSX").bottom);
    }
}

struct GermanRowTest : RowTest {
    GermanRowTest() : RowTest("de") {}
};

TEST_F(GermanRowTest, SizesUseTheLanguagesDecimalMark) {
    show({.id = "game-boy", .bytes = 12345678});
    EXPECT_TRUE(has("Download: 12,3 MB"));
}

TEST_F(RowTest, TheUninstallQuestionAsksBeforeAnythingIsRemoved) {
    show({.id = "mega-drive", .status = AddOnStatus::INSTALLED});
    const std::string question = "Uninstall Mega Drive / Genesis? Its games and tracks leave your library.";
    const auto open = [&] { host.tester.performClick(host.tester.onNode(hasText("Uninstall"))); };
    open();
    ASSERT_TRUE(has(question));
    const auto cancel = host.tester.onNode(hasText("Cancel"));
    const auto confirm = host.tester.onAllNodes(hasText("Uninstall")).back();
    EXPECT_LT(cancel.boundsInRoot.left, confirm.boundsInRoot.left);
    host.tester.performClick(cancel);
    EXPECT_FALSE(has(question));
    open();
    EXPECT_TRUE(host.tester.pressBack());
    EXPECT_FALSE(has(question));
    open();
    host.tester.press({1.f, 299.f});
    host.tester.release({1.f, 299.f});
    EXPECT_FALSE(has(question));
    EXPECT_TRUE(calls.empty());

    open();
    shown.setValue({.id = "mega-drive", .status = AddOnStatus::UNINSTALLING});
    host.tester.waitForIdle();
    EXPECT_FALSE(has(question));
    shown.setValue({.id = "mega-drive", .status = AddOnStatus::INSTALLED});
    host.tester.waitForIdle();
    EXPECT_TRUE(has(question));
    host.tester.performClick(host.tester.onAllNodes(hasText("Uninstall")).back());
    EXPECT_FALSE(has(question));
    EXPECT_EQ(calls, std::vector<std::string>{"uninstall"});

    open();
    shown.setValue({.id = "msx", .status = AddOnStatus::INSTALLED});
    host.tester.waitForIdle();
    EXPECT_FALSE(has("Uninstall MSX? Its games and tracks leave your library."));
}

TEST_F(RowTest, WhereNoPacksAreOfferedTheDialogSaysSoAndListsOnlyInstalledPacks) {
    const SettingsState state{.addOns = {{.id = "msx"},
                                         {.id = "game-gear", .status = AddOnStatus::INSTALLED},
                                         {.id = "famicom-nes", .problem = core::addons::AddOnProblem::UNAVAILABLE}},
                              .addOnsOffered = false};
    std::vector<SettingsIntent> sent;
    host.setContent([&] {
        AddOnsDialog(
            state, [&](const SettingsIntent& i) { sent.push_back(i); }, [] {});
    });
    EXPECT_TRUE(has("Add-on packs are not offered by this build."));
    EXPECT_FALSE(
        has("Download the music of a console as an add-on pack. Each pack adds its games and tracks to your "
            "library."));
    EXPECT_FALSE(has("Download"));
    EXPECT_FALSE(has("MSX"));
    EXPECT_FALSE(has("Famicom / NES"));
    EXPECT_TRUE(has("Game Gear"));
    host.tester.performClick(host.tester.onNode(hasText("Uninstall")));
    EXPECT_TRUE(has("Uninstall Game Gear? Its games and tracks leave your library."));
}

TEST_F(RowTest, TheDialogListsThePacksUnderItsHintAndClosesOnlyThroughItsCaller) {
    std::vector<SettingsIntent> sent;
    int dismissed = 0;
    ui::runtime::MutableState<SettingsState> state{SettingsState{}};
    host.setContent([&] {
        AddOnsDialog(
            state.value(), [&](const SettingsIntent& i) { sent.push_back(i); }, [&] { ++dismissed; });
    });
    EXPECT_TRUE(has("Add-on packs"));
    EXPECT_TRUE(
        has("Download the music of a console as an add-on pack. Each pack adds its games and tracks to your "
            "library."));
    EXPECT_TRUE(host.tester.onAllNodes(hasText("Download"), TreeMode::UNMERGED).empty());
    state.setValue({.addOns = {{.id = "msx"}, {.id = "game-gear", .status = AddOnStatus::INSTALLED}}});
    host.tester.waitForIdle();
    host.tester.performClick(host.tester.onNode(hasText("Download")));
    EXPECT_EQ(sent, std::vector<SettingsIntent>{intent::InstallAddOn{"msx"}});
    host.tester.performClick(host.tester.onNode(hasText("Close")));
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(host.tester.pressBack());
    EXPECT_EQ(dismissed, 2);
    host.tester.press({1.f, 1.f});
    host.tester.release({1.f, 1.f});
    EXPECT_EQ(dismissed, 3);
    EXPECT_TRUE(has("Add-on packs"));
}

}  // namespace
}  // namespace orv::feature::settings
