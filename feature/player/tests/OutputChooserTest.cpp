#include "feature/player/OutputChooser.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "design/theme/OrvelColors.hpp"

namespace orv::feature::player {
namespace {

using design::component::testing::ComponentHost;

using playback::api::AudioOutputState;

// The system's outputs as a test sets them; a choice of an output in `broken` fails and changes nothing. The test
// moves `current` itself to play what the output does on its own (a start that falls back, an output unplugged).
class FakeOutputChoice final : public playback::api::AudioOutputChoice {
  public:
    std::vector<std::string> outputs() override {
        ++listings;
        return available;
    }
    platform::concurrent::StateFlow<AudioOutputState> state() const override { return current; }
    bool choose(const std::optional<std::string>& output) override {
        asked.push_back(output);
        if (output && *output == broken)
            return false;
        current.setValue({.inUse = output, .notOpened = current.value().notOpened});
        return true;
    }
    void failureTold() override {
        ++told;
        current.setValue({.inUse = current.value().inUse, .notOpened = std::nullopt});
    }

    std::vector<std::string> available{"USB headset", "HDMI / DisplayPort 1"};
    std::string broken = "HDMI / DisplayPort 1";
    platform::concurrent::MutableStateFlow<AudioOutputState> current;
    std::vector<std::optional<std::string>> asked;
    int listings = 0;
    int told = 0;
};

struct ChooserScreen {
    explicit ChooserScreen(std::string language = {}) {
        host.setLanguage(std::move(language));
        host.setContent([this] {
            ui::runtime::CompositionLocalProvider({LocalOutputPicker.provides(outputPickerOf(fake))},
                                                  [&] { TitleBar([] {}); });
        });
    }
    void open(const std::string& description = "Choose sound output") {
        host.tester.performClick(host.tester.onNodeWithContentDescription(description));
    }
    void pick(const std::string& label) { host.tester.performClick(host.tester.onNode(ui::semantics::hasText(label))); }
    // The label of the row marked selected, none when the menu is closed or marks nothing.
    std::optional<std::string> marked() const {
        const auto rows = host.tester.onAllNodes(ui::semantics::isSelected());
        if (rows.empty())
            return std::nullopt;
        for (const char* label : {"System default", "USB headset", "HDMI / DisplayPort 1"}) {
            if (host.tester.onNode(ui::semantics::hasText(label)).boundsInRoot == rows.front().boundsInRoot)
                return label;
        }
        return "?";
    }
    bool isOpen() const { return !host.tester.onAllNodesWithTag("orvel-menu").empty(); }
    // Whether the speaker is drawn in the accent colour.
    bool accented() const {
        const auto button = host.tester.onNodeWithContentDescription("Choose sound output").boundsInRoot;
        return !host.inkBox(button, design::theme::DarkOrvelColors.accent).isEmpty();
    }

    std::shared_ptr<FakeOutputChoice> fake = std::make_shared<FakeOutputChoice>();
    ComponentHost host{{.width = 420, .height = 400, .density = {1}}};
};

TEST(OutputChooserTest, TheListStartsWithTheSystemDefaultAndMarksTheOutputInUse) {
    ChooserScreen screen;
    const auto button = screen.host.tester.onNodeWithContentDescription("Choose sound output").boundsInRoot;
    EXPECT_EQ(button.width(), 44);
    EXPECT_EQ(button.right, 420);
    EXPECT_FALSE(screen.isOpen());
    screen.open();
    ASSERT_TRUE(screen.isOpen());
    const auto rows = screen.host.tester.onAllNodes(ui::semantics::hasRole(ui::layout::Role::RADIO_BUTTON));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(screen.host.tester.onNode(ui::semantics::hasText("System default")).boundsInRoot, rows[0].boundsInRoot);
    EXPECT_EQ(screen.host.tester.onNode(ui::semantics::hasText("USB headset")).boundsInRoot, rows[1].boundsInRoot);
    EXPECT_EQ(screen.marked(), "System default");

    screen.pick("USB headset");
    EXPECT_FALSE(screen.isOpen());
    EXPECT_EQ(screen.fake->asked, (std::vector<std::optional<std::string>>{"USB headset"}));
    screen.open();
    EXPECT_EQ(screen.marked(), "USB headset");

    // An output that cannot be opened leaves the mark where playback still goes, and says so until closed.
    screen.pick("HDMI / DisplayPort 1");
    const std::string failure =
        "Couldn't switch the sound output to HDMI / DisplayPort 1. The sound keeps playing where it was.";
    EXPECT_FALSE(screen.host.tester.onAllNodes(ui::semantics::hasText(failure)).empty());
    screen.pick("OK");
    EXPECT_TRUE(screen.host.tester.onAllNodes(ui::semantics::hasText(failure)).empty());
    screen.open();
    EXPECT_EQ(screen.marked(), "USB headset");
    screen.pick("System default");
    EXPECT_EQ(screen.fake->asked.back(), std::nullopt);
    screen.open();
    EXPECT_EQ(screen.marked(), "System default");
}

TEST(OutputChooserTest, TheSpeakerTakesTheAccentColourWhileAnOutputOtherThanTheDefaultIsInUse) {
    ChooserScreen screen;
    const auto button = screen.host.tester.onNodeWithContentDescription("Choose sound output").boundsInRoot;
    const auto accent = design::theme::DarkOrvelColors.accent;
    EXPECT_TRUE(screen.host.inkBox(button, accent).isEmpty());
    screen.open();
    screen.pick("USB headset");
    EXPECT_FALSE(screen.host.inkBox(button, accent).isEmpty());
    // A failed switch keeps the output in use, and the colour with it.
    screen.open();
    screen.pick("HDMI / DisplayPort 1");
    screen.pick("OK");
    EXPECT_FALSE(screen.host.inkBox(button, accent).isEmpty());
    screen.open();
    screen.pick("System default");
    EXPECT_TRUE(screen.host.inkBox(button, accent).isEmpty());
}

TEST(OutputChooserTest, AChosenOutputThatAStartCouldNotOpenIsToldWithTheDefaultItPlaysThroughAndMarked) {
    ChooserScreen screen;
    screen.open();
    screen.pick("USB headset");
    ASSERT_TRUE(screen.accented());

    // Playback started and could not open the headset: it plays through the system default.
    screen.fake->current.setValue({.inUse = std::nullopt, .notOpened = "USB headset"});
    screen.host.tester.waitForIdle();
    const std::string failure =
        "Couldn't open the sound output USB headset. The sound plays through the system default.";
    EXPECT_FALSE(screen.host.tester.onAllNodes(ui::semantics::hasText(failure)).empty());
    screen.pick("OK");
    EXPECT_EQ(screen.fake->told, 1);
    EXPECT_TRUE(screen.host.tester.onAllNodes(ui::semantics::hasText(failure)).empty());
    EXPECT_FALSE(screen.accented());
    screen.open();
    EXPECT_EQ(screen.marked(), "System default");
}

TEST(OutputChooserTest, TheAccentDropsAsSoonAsTheOutputInUseGoesAwayWithTheMenuClosed) {
    ChooserScreen screen;
    screen.open();
    screen.pick("USB headset");
    ASSERT_TRUE(screen.accented());
    screen.fake->current.setValue({});  // unplugged: back to the system default, nothing to tell
    screen.host.tester.waitForIdle();
    EXPECT_FALSE(screen.isOpen());
    EXPECT_FALSE(screen.accented());
    EXPECT_TRUE(screen.host.tester.onAllNodes(ui::semantics::hasText("OK")).empty());
    EXPECT_EQ(screen.fake->told, 0);
}

TEST(OutputChooserTest, AnOutputThatAppearedIsListedAfterTheNextChoice) {
    ChooserScreen screen;
    screen.fake->available.push_back("Bluetooth speaker");
    screen.open();
    screen.pick("USB headset");
    screen.open();
    EXPECT_FALSE(screen.host.tester.onAllNodes(ui::semantics::hasText("Bluetooth speaker")).empty());
}

TEST(OutputChooserTest, TheTextsAreTheUsersLanguage) {
    struct Case {
        const char* language;
        const char* button;
        const char* systemDefault;
    };
    for (const Case& c :
         {Case{"de", "Tonausgabe wählen", "Systemstandard"}, Case{"ja", "音声出力を選択", "システムの既定"}}) {
        SCOPED_TRACE(c.language);
        ChooserScreen screen(c.language);
        screen.open(c.button);
        EXPECT_FALSE(screen.host.tester.onAllNodes(ui::semantics::hasText(c.systemDefault)).empty());
    }
}

}  // namespace
}  // namespace orv::feature::player
