#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/FrameScreens.hpp"
#include "app/frame/OrveltideApp.hpp"
#include "core/addons/AddOnRepository.hpp"
#include "design/component/OrvelButton.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lifecycle/ViewModel.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::app::frame::testing {

// A view model that knows whose it is and counts its clearing.
struct CountingModel : ui::lifecycle::ViewModel {
    CountingModel(int id, std::map<int, int>& cleared) : id(id), cleared_(cleared) {}
    int id;

  protected:
    void onCleared() override { ++cleared_[id]; }

  private:
    std::map<int, int>& cleared_;
};

struct FakeAddOns final : core::addons::AddOnRepository {
    platform::concurrent::MutableStateFlow<std::vector<core::addons::AddOnState>> packs;
    platform::concurrent::StateFlow<std::vector<core::addons::AddOnResult>> results() const override {
        return platform::concurrent::MutableStateFlow<std::vector<core::addons::AddOnResult>>();
    }
    platform::concurrent::StateFlow<std::vector<core::addons::AddOnState>> states() const override { return packs; }
    void acknowledge(const core::addons::AddOnResult&) override {}
    void install(const std::string&) override {}
    void cancel(const std::string&) override {}
    void lookUpSizes() override {}
    void uninstall(const std::string&) override {}
    bool offered() const override { return true; }
};

// The frame over test screens: each slot is a column tagged with the screen's name and holding one button per
// callback it was given ("games: open a"), so a test walks the app by clicks. The games tab and the game detail
// take a CountingModel from their store.
class TestFrame {
  public:
    explicit TestFrame(ui::test::ComposeTestOptions options = {.width = 1280, .height = 800, .density = {1}},
                       std::string language = "en")
        : host(options, std::move(language)) {}

    FrameScreens screens() {
        using namespace ui::layout;
        FrameScreens s;
        s.consoles = [](const ConsolesTab& a) {
            screen(a.modifier, "consoles", [&] {
                button("consoles: open", [a] { a.onOpenConsole(core::model::Console::GAME_GEAR); });
                if (a.onAddConsoles)
                    button("consoles: add", a.onAddConsoles);
            });
        };
        s.games = [this](const GamesTab& a) {
            gamesModel = model("games");
            gamesTall = a.tall;
            screen(a.modifier, "games", [&] {
                button("games: open a", [a] { a.onOpenGame("a"); });
                button("games: open b", [a] { a.onOpenGame("b"); });
            });
        };
        s.tracks = [](const TracksTab& a) { screen(a.modifier, "tracks", [] {}); };
        s.favorites = [](const FavoritesTab& a) {
            screen(a.modifier, "favorites", [&] { button("favorites: open f", [a] { a.onOpenGame("f"); }); });
        };
        s.playlist = [](const PlaylistTab& a) {
            screen(a.modifier, "playlist", [&] {
                button("playlist: export", a.onExport);
                button("playlist: import", a.onImport);
                if (a.onShare)
                    button("playlist: share", a.onShare);
            });
        };
        s.consoleGames = [](const ConsoleGamesScreen& a) {
            screen({}, "console " + std::string(core::model::nameOf(a.console)), [&] {
                button("console: open c", [a] { a.onOpenGame("c"); });
                button("console: back", a.onBack);
            });
        };
        s.gameDetail = [this](const GameDetailScreen& a) {
            detailModels.push_back(model("detail")->id);
            screen({}, "detail " + a.gameId, [&] { button("detail " + a.gameId + ": back", a.onBack); });
        };
        s.nowPlaying = [](const BackOnlyScreen& a) {
            screen({}, "now playing", [&] { button("now playing: back", a.onBack); });
        };
        s.search = [](const SearchScreen& a) {
            screen({}, "search", [&] {
                button("search: open s", [a] { a.onOpenGame("s"); });
                button("search: back", a.onBack);
            });
        };
        s.apps = [](const BackOnlyScreen& a) { screen({}, "apps", [&] { button("apps: back", a.onBack); }); };
        s.credits = [](const CreditsScreen& a) {
            screen({}, "credits", [&] {
                if (a.onOpenLicenses)
                    button("credits: licences", a.onOpenLicenses);
                button("credits: back", a.onBack);
            });
        };
        s.licenses = [](const BackOnlyScreen& a) {
            screen({}, "licences", [&] { button("licences: back", a.onBack); });
        };
        s.settings = [](const SettingsScreen& a) {
            screen({}, "settings", [&] {
                button("settings: files", a.onAddMusicFiles);
                button("settings: folder", a.onAddMusicFolder);
                button("settings: back up", a.onBackUpFavorites);
                button("settings: restore", a.onRestoreFavorites);
                button("settings: back", a.onBack);
            });
        };
        s.welcome = [this](const WelcomeDialog& a) {
            screen(Modifier().size(ui::unit::Dp{200.f}), "welcome", [&] {
                button("welcome: files", a.onPickMusicFiles);
                button("welcome: done", [this] {
                    auto p = *preferences.value();
                    p.welcomeShown = true;
                    preferences.setValue(p);
                });
            });
        };
        s.addOnsDialog = [](const AddOnsDialog& a) {
            screen(Modifier().size(ui::unit::Dp{200.f}), "add-ons", [&] { button("add-ons: close", a.onDismiss); });
        };
        s.addOnSnackbar = [](const AddOnSnackbarSlot&) {
            Box(Modifier().size(ui::unit::Dp{100.f}, ui::unit::Dp{20.f}).testTag("add-on snackbar"));
        };
        s.playlistSnackbar = [](const NoArguments&) {
            Box(Modifier().size(ui::unit::Dp{100.f}, ui::unit::Dp{20.f}).testTag("playlist snackbar"));
        };
        s.miniPlayer = [](const MiniPlayerSlot& a) {
            ui::layout::Box(a.modifier.fillMaxWidth().testTag("mini player"),
                            [&] { button("mini player: open", a.onOpen); });
        };
        s.updatePrompt = [](const UpdatePromptSlot& a) {
            Box(a.modifier.fillMaxWidth().height(ui::unit::Dp{10.f}).testTag("update prompt"));
        };
        s.userDataNotice = [](const NoArguments&) { Box(Modifier().size(ui::unit::Dp{1.f}).testTag("notice")); };
        return s;
    }

    OrveltideAppOptions options() {
        auto record = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        return {.onPickMusicFiles = record("music files"),
                .onPickMusicFolder = record("music folder"),
                .onDarkThemeChanged = [this](bool dark) { darkCalls.push_back(dark); },
                .onBackUpFavorites = record("back up"),
                .onRestoreFavorites = record("restore"),
                .onExportPlaylist = record("export"),
                .onImportPlaylist = record("import"),
                .onSharePlaylist = withShare ? Action(record("share")) : Action{},
                .requestedTab = requestedTab.value(),
                .onTabRequestHandled =
                    [this] {
                        ++handled;
                        requestedTab.setValue(std::nullopt);
                    }};
    }

    FrameServices services() { return {.preferences = preferences, .addOnRepository = addOns}; }

    // Shows the root over `screens` (all test screens by default).
    void show(std::optional<FrameScreens> only = std::nullopt) {
        FrameScreens s = only ? *only : screens();
        host.setContent([this, s] { OrveltideApp(options(), services(), s); });
    }

    bool shows(const std::string& tag) const { return !host.tester.onAllNodes(ui::semantics::hasTestTag(tag)).empty(); }
    ui::unit::IntRect bounds(const std::string& tag) const { return host.tester.onNodeWithTag(tag).boundsInRoot; }
    void click(const std::string& label) {
        host.tester.performClick(host.tester.onNode(ui::semantics::hasText(label) && ui::semantics::hasClickAction()));
    }
    void clickDescribed(const std::string& description) {
        host.tester.performClick(host.tester.onNodeWithContentDescription(description));
    }
    // The tags of the screens shown, of those the test screens draw.
    std::vector<std::string> screensShown() const {
        std::vector<std::string> shown;
        for (const auto& node : host.tester.semanticsTree()) {
            if (node.config.testTag && !node.config.testTag->empty())
                shown.push_back(*node.config.testTag);
        }
        return shown;
    }

    platform::concurrent::MutableStateFlow<std::optional<core::preferences::UserPreferences>> preferences{
        core::preferences::UserPreferences{.welcomeShown = true}};
    ui::runtime::MutableState<std::optional<HomeTab>> requestedTab{std::nullopt};
    std::shared_ptr<FakeAddOns> addOns = std::make_shared<FakeAddOns>();
    bool withShare = true;
    int handled = 0;
    std::vector<bool> darkCalls;
    std::vector<std::string> calls;
    std::shared_ptr<CountingModel> gamesModel;
    bool gamesTall = false;
    std::vector<int> detailModels;
    std::map<int, int> cleared;
    // Last, so that the composition and its view models go first.
    design::component::testing::ComponentHost host;

  private:
    std::shared_ptr<CountingModel> model(const std::string& key) {
        return ui::lifecycle::viewModel<CountingModel>(
            [this] { return std::make_shared<CountingModel>(++made_, cleared); }, key);
    }
    static void screen(const ui::layout::Modifier& modifier, const std::string& tag,
                       const std::function<void()>& content) {
        ui::layout::Column(modifier.fillMaxSize().testTag(tag), content);
    }
    static void button(const std::string& label, const Action& onClick) {
        design::component::OrvelButton(label, onClick);
    }
    int made_ = 0;
};

}  // namespace orv::app::frame::testing
