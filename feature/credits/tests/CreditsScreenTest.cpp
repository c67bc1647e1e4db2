#include "feature/credits/CreditsScreen.hpp"

#include "design/component/tests/ComponentHost.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/runtime/MutableState.hpp"

#include <gtest/gtest.h>

namespace orv::feature::credits {
namespace {

using ComponentHost = design::component::testing::ComponentHost;
namespace semantics = ui::semantics;

constexpr ui::test::ComposeTestOptions SCREEN{.width = 640, .height = 900, .density = {2}};
constexpr const char* NOTICE_NAMES[] = {"game-music-emu",
                                        "mGBA",
                                        "blip_buf",
                                        "inih",
                                        "zlib",
                                        "DotGothic16 (the Classic font)",
                                        "Galmuri11 (the Bros. (1) font)",
                                        "Galmuri14 (the Chrono font)",
                                        "GalmuriMono7 (the Robot Master font)",
                                        "Misaki Gothic (the To the Past font)",
                                        "SQLite"};
constexpr const char* LICENSE_TITLES[] = {"GNU Lesser General Public License 2.1",
                                          "Mozilla Public License 2.0",
                                          "BSD License (inih)",
                                          "SIL Open Font License 1.1",
                                          "Apache License 2.0",
                                          "GNU General Public License 2"};

struct Screen {
    explicit Screen(std::string language = "en", const ui::test::ComposeTestOptions& options = SCREEN)
        : host(options, std::move(language)) {}

    void showCredits(CreditsState state) {
        credits.setValue(std::move(state));
        host.setContent([this] { CreditsScreen(credits.value(), onCredits); }, false);
    }
    void showLicenses(LicensesState state) {
        licenses.setValue(std::move(state));
        host.setContent([this] { LicensesScreen(licenses.value(), onLicenses); }, false);
    }
    std::vector<semantics::SemanticsNode> all(const std::string& text) const {
        return host.tester.onAllNodes(semantics::hasText(text), semantics::TreeMode::UNMERGED);
    }
    bool shows(const std::string& text) const { return !all(text).empty(); }
    ui::unit::IntRect bounds(const std::string& text) const { return host.boundsOfText(text); }
    bool scrolls() const {
        for (const auto& node : host.tester.semanticsNodes()) {
            if (node.config.verticalScrollAxisRange)
                return true;
        }
        return false;
    }
    void click(const std::string& text) { host.tester.performClick(host.tester.onNode(semantics::hasText(text))); }
    // The tops of the texts, which must come in this order down the screen.
    bool inOrder(const std::vector<std::string>& texts) const {
        int last = -1;
        for (const std::string& text : texts) {
            const int top = bounds(text).top;
            if (top <= last)
                return false;
            last = top;
        }
        return true;
    }

    ComponentHost host;
    ui::runtime::MutableState<CreditsState> credits;
    ui::runtime::MutableState<LicensesState> licenses;
    std::vector<CreditsIntent> creditsIntents;
    std::vector<LicensesIntent> licensesIntents;
    CreditsIntentHandler onCredits = [this](CreditsIntent intent) { creditsIntents.push_back(intent); };
    LicensesIntentHandler onLicenses = [this](LicensesIntent intent) { licensesIntents.push_back(intent); };
};

LicensesState loaded(IncludedNotices included = {}) {
    LicensesState state{.included = std::move(included)};
    for (const License license : LICENSES)
        state.texts[license] = std::string(nameOf(license)) + " first paragraph\n\n" + nameOf(license) + " second";
    return state;
}

TEST(CreditsScreenTest, TheHeaderAndFiveWindowsComeInOrderWithTheSourcesSoftwareAndVersion) {
    Screen screen;
    screen.showCredits({"1.00", false});
    EXPECT_TRUE(screen.inOrder({"Credits", "Developer", "Morvane", "Data sources", "IGDB", "libretro thumbnails",
                                "Wikidata", "Wikipedia", "Zophar's Domain", "Licenses", "game-music-emu", "mGBA",
                                "Legal", "Version", "1.00"}));
    // The two software lines stand left of the licences button, which sits between them, at the window's end.
    const auto gme = screen.bounds("game-music-emu");
    const auto mgba = screen.bounds("mGBA");
    const auto button = screen.bounds("Show licenses");
    EXPECT_GT(button.left, std::max(gme.right, mgba.right));
    EXPECT_LT(button.top, mgba.bottom);
    EXPECT_GT(button.bottom, gme.top);
    EXPECT_FALSE(screen.shows("OK"));

    screen.host.tester.performClick(screen.host.tester.onNodeWithContentDescription("Back"));
    screen.click("Show licenses");
    EXPECT_EQ(screen.creditsIntents, (std::vector<CreditsIntent>{CreditsIntent::Back, CreditsIntent::OpenLicenses}));
}

TEST(CreditsScreenTest, ThePressedDeveloperRowIsInvertedAndIsAButtonWithItsClickLabel) {
    Screen screen;
    screen.showCredits({"1.00", false});
    const auto colors = design::theme::LightOrvelColors;
    const auto name = screen.bounds("Morvane");
    const int x = name.left + 2;  // in the row's left padding
    const int y = (name.top + name.bottom) / 2;
    EXPECT_NE(screen.host.pixel(x, y), colors.text);
    EXPECT_EQ(screen.host.inkOf(name, colors.surface), colors.accent);

    screen.host.tester.press({float(x), float(y)});
    EXPECT_EQ(screen.host.pixel(x, y), colors.text);
    EXPECT_EQ(screen.host.inkOf(name, colors.text), colors.surface);
    screen.host.tester.release({float(x), float(y)});
    EXPECT_NE(screen.host.pixel(x, y), colors.text);
    EXPECT_EQ(screen.creditsIntents, std::vector<CreditsIntent>{CreditsIntent::OpenDeveloper});

    const auto row = screen.host.tester.onNode(semantics::hasText("Morvane") && semantics::hasClickAction());
    EXPECT_EQ(row.config.role, ui::layout::Role::BUTTON);
    EXPECT_EQ(row.config.onClickLabel, "Open the developer's web page");
}

TEST(CreditsScreenTest, TheNoBrowserNoticeIsClosedByItsButtonAnOutsideTapAndBack) {
    Screen screen;
    screen.showCredits({"1.00", true});
    EXPECT_TRUE(screen.shows("The developer's web page could not be opened in a web browser."));
    screen.click("OK");
    screen.host.tester.press({4, 4});
    screen.host.tester.release({4, 4});
    EXPECT_TRUE(screen.host.tester.pressBack());
    EXPECT_EQ(screen.creditsIntents, std::vector<CreditsIntent>(3, CreditsIntent::DismissNotice));

    screen.credits.setValue({"1.00", false});
    screen.host.tester.waitForIdle();
    EXPECT_FALSE(screen.shows("OK"));
    EXPECT_TRUE(screen.shows("1.00"));
}

TEST(CreditsScreenTest, UntilTheTextsComeTheLicencesShowOnlyTheLoadingWindowAndDoNotScroll) {
    Screen screen;
    screen.showLicenses({});
    EXPECT_TRUE(screen.shows("Licenses"));
    EXPECT_FALSE(screen.host.tester.onAllNodes(semantics::hasContentDescription("Loading…")).empty());
    EXPECT_FALSE(screen.shows("Software and fonts"));
    EXPECT_FALSE(screen.scrolls());

    screen.licenses.setValue(loaded());
    screen.host.tester.waitForIdle();
    EXPECT_TRUE(screen.host.tester.onAllNodes(semantics::hasContentDescription("Loading…")).empty());
    EXPECT_TRUE(screen.scrolls());
    screen.host.tester.performClick(screen.host.tester.onNodeWithContentDescription("Back"));
    EXPECT_EQ(screen.licensesIntents, std::vector<LicensesIntent>{LicensesIntent::Back});
}

TEST(CreditsScreenTest, TheNoticesComeTenDpApartThenTheIncludedWindowThenTheSixLicences) {
    Screen screen;
    screen.showLicenses(loaded({{"OpenSSL", "Big Lib"}, {{{"SDL2"}, "Copyright SDL\n\nzlib terms"}}}));
    std::vector<std::string> order{"Licenses", "Software and fonts"};
    order.insert(order.end(), std::begin(NOTICE_NAMES), std::end(NOTICE_NAMES));
    order.insert(order.end(), {"Libraries of this system", "Under the Apache License 2.0 (full text below)",
                               "OpenSSL, Big Lib", "SDL2", "Copyright SDL", "zlib terms"});
    for (const License license : LICENSES) {
        order.push_back(LICENSE_TITLES[static_cast<int>(license)]);
        order.push_back(std::string(nameOf(license)) + " first paragraph");
    }
    EXPECT_TRUE(screen.inOrder(order));

    // Between one notice's text and the next notice's name: 10 dp, 20 px at density 2.
    const std::vector<semantics::SemanticsNode> texts = screen.host.tester.onAllNodes(
        semantics::SemanticsMatcher{"a text", [](const semantics::SemanticsNode& node) { return !node.texts.empty(); }},
        semantics::TreeMode::UNMERGED);
    for (std::size_t i = 1; i < std::size(NOTICE_NAMES); ++i) {
        const auto name = screen.bounds(NOTICE_NAMES[i]);
        int above = -1;  // the bottom of the text just above the name: the previous notice's text
        for (const auto& node : texts) {
            if (node.boundsInRoot.bottom <= name.top)
                above = std::max(above, node.boundsInRoot.bottom);
        }
        EXPECT_EQ(name.top - above, 20) << NOTICE_NAMES[i];
    }
    // A paragraph gap is one caption line: 16 dp, 32 px at density 2.
    EXPECT_EQ(screen.bounds("MPL_2_0 second").top - screen.bounds("MPL_2_0 first paragraph").bottom, 32);
    EXPECT_EQ(screen.bounds("zlib terms").top - screen.bounds("Copyright SDL").bottom, 32);
}

// Texts of `count` paragraphs, each "<name> paragraph <n>", some of two lines.
std::string longText(const std::string& name, int count) {
    std::string text;
    for (int n = 1; n <= count; ++n)
        text += name + " paragraph " + std::to_string(n) + (n % 7 == 3 ? "\nits second line" : "") + "\n\n";
    return text;
}

// The texts below the first screen come with the frame after the first: the first frame already looks as the
// settled screen does, and then every text is there, in order. At a wide window the notices above the texts take
// the fewest lines, and at a narrow one the texts the most.
TEST(CreditsScreenTest, TheFirstFrameShowsWhatTheSettledScreenShowsAndThenEveryTextIsThere) {
    LicensesState state;
    state.included = {{"OpenSSL"}, {{{"SDL2"}, longText("SDL2", 40)}, {{"FLAC"}, longText("FLAC", 40)}}};
    for (const License license : LICENSES)
        state.texts[license] = longText(nameOf(license), 60);
    constexpr ui::test::ComposeTestOptions WIDE{.width = 1920, .height = 1080, .density = {1}};
    constexpr ui::test::ComposeTestOptions NARROW{.width = 420, .height = 800, .density = {1}};
    for (const auto& [options, included] : std::vector<std::pair<ui::test::ComposeTestOptions, bool>>{
             {SCREEN, true}, {SCREEN, false}, {WIDE, true}, {WIDE, false}, {NARROW, true}}) {
        SCOPED_TRACE(std::to_string(options.width) + (included ? " with included notices" : ""));
        Screen screen("en", options);
        LicensesState shown = state;
        if (!included)
            shown.included = {};
        screen.licenses.setValue(shown);
        ui::runtime::MutableState<bool> visible{false};
        screen.host.setContent(
            [&] {
                if (visible.value())
                    LicensesScreen(screen.licenses.value(), screen.onLicenses);
            },
            false);
        visible.setValue(true);
        screen.host.tester.advanceFrame();  // the first frame alone: what comes after it is pending
        const ui::graphics::ImageBitmap first = screen.host.tester.captureToImage();
        EXPECT_TRUE(screen.shows("Software and fonts"));
        EXPECT_FALSE(screen.shows(std::string(nameOf(LICENSES.back())) + " paragraph 60"));
        screen.host.tester.waitForIdle();
        EXPECT_TRUE(screen.host.tester.captureToImage() == first);
        std::vector<std::string> order;
        if (included)
            order = {"SDL2 paragraph 1", "SDL2 paragraph 40", "FLAC", "FLAC paragraph 40"};
        for (const License license : LICENSES) {
            order.push_back(LICENSE_TITLES[static_cast<int>(license)]);
            order.push_back(std::string(nameOf(license)) + " paragraph 60");
        }
        EXPECT_TRUE(screen.inOrder(order));
    }
}

TEST(CreditsScreenTest, WithoutIncludedNoticesTheirWindowIsLeftOutAndAFailedLicenceShowsItsTitleOnly) {
    Screen screen;
    LicensesState state = loaded();
    state.texts[License::BSD] = "";
    screen.showLicenses(state);
    EXPECT_FALSE(screen.shows("Libraries of this system"));
    EXPECT_TRUE(screen.shows("BSD License (inih)"));
    EXPECT_FALSE(screen.shows("BSD first paragraph"));
    // The next window follows the empty one directly.
    EXPECT_TRUE(screen.inOrder(
        {"Mozilla Public License 2.0", "MPL_2_0 second", "BSD License (inih)", "SIL Open Font License 1.1"}));
}

TEST(CreditsScreenTest, InGermanTheScreensTextsAreGermanAndEveryNoticeEnglish) {
    Screen screen("de");
    screen.showCredits({"1.00", false});
    EXPECT_TRUE(screen.inOrder({"Mitwirkende", "Entwickler", "Datenquellen", "Lizenzen", "Rechtliches", "Version"}));
    EXPECT_TRUE(screen.shows("Lizenzen anzeigen"));
    EXPECT_TRUE(screen.shows("IGDB"));
    screen.showLicenses(loaded({{"OpenSSL"}, {{{"SDL2"}, "Copyright SDL"}}}));
    EXPECT_TRUE(screen.shows("Software und Schriften"));
    // The window of the system's libraries is the app's own text; the notices in it stay as Debian wrote them.
    EXPECT_TRUE(
        screen.inOrder({"Bibliotheken dieses Systems", "Unter der Apache License 2.0 (vollständiger Text unten)",
                        "OpenSSL", "SDL2", "Copyright SDL"}));
    EXPECT_FALSE(screen.shows("Libraries of this system"));
    for (const char* name : NOTICE_NAMES)
        EXPECT_TRUE(screen.shows(name)) << name;
    EXPECT_TRUE(
        screen.shows("Copyright 2009-2022 Ben Hoyt. Used by Debian's mGBA. Licensed under the BSD license "
                     "(full text below)."));
}

TEST(CreditsScreenTest, TheRoutesCallTheLatestCallbacksForTheirModelsEffects) {
    Screen screen;
    const auto main = platform::concurrent::MainDispatcher::forTests();
    ui::lifecycle::ViewModelStore store{main};
    struct Actions final : core::apps::AppActions {
        bool canDownload() const override { return false; }
        std::string ownId() const override { return ""; }
        std::int32_t ownVersionCode() const override { return 0; }
        std::optional<core::apps::AppRelease> updatedBy() const override { return std::nullopt; }
        bool isInstalled(const std::string&) override { return false; }
        bool open(const std::string&) override { return false; }
        bool openLink(const std::string&) override { return false; }
    };
    const auto model = std::make_shared<CreditsViewModel>(std::make_shared<Actions>(), "1.00", "");
    int backs = 0, licences = 0, newBacks = 0;
    ui::runtime::MutableState<bool> swapped(false);
    screen.host.setContent(
        [&] {
            std::function<void()> back = [&] { ++backs; };
            if (swapped.value())
                back = [&] { ++newBacks; };
            CreditsRoute(model, back, [&] { ++licences; });
        },
        false);
    screen.host.tester.performClick(screen.host.tester.onNodeWithContentDescription("Back"));
    screen.click("Show licenses");
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(licences, 1);
    swapped.setValue(true);
    screen.host.tester.waitForIdle();
    screen.host.tester.performClick(screen.host.tester.onNodeWithContentDescription("Back"));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(newBacks, 1);

    screen.click("Morvane");  // no page: the notice
    EXPECT_TRUE(screen.shows("The developer's web page could not be opened in a web browser."));
}

}  // namespace
}  // namespace orv::feature::credits
