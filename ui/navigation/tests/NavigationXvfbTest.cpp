// The navigation display and a dialog in the real window on an X server of their own: clicks push entries and
// open the dialog, Escape dismisses it and then goes back, a model looked up outside the display lives in the
// window's store, and an idle window presents nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/lifecycle/ViewModel.hpp"
#include "ui/navigation/NavDisplay.hpp"
#include "ui/overlay/Dialog.hpp"
#include "ui/window/Window.hpp"
#include "ui/window/tests/XvfbTesting.hpp"

namespace orv::ui::navigation {
namespace {

using graphics::Color;
using layout::Box;
using layout::Modifier;
using window::testing::pushButton;
using window::testing::pushKey;
using window::testing::runUntil;
using namespace unit::literals;

class Model : public lifecycle::ViewModel {
  public:
    // Borrowed, and written without a null check, so the factory must set it before the model can
    // be cleared.
    bool* cleared = nullptr;

  protected:
    void onCleared() override { *cleared = true; }
};

constexpr Color RED = Color::rgba(200, 0, 0, 255);
constexpr Color BLUE = Color::rgba(0, 0, 200, 255);

using NavigationXvfbTest = window::testing::XvfbTest;

TEST_F(NavigationXvfbTest, clicksPushAndOpenADialogEscapeClosesItThenGoesBackAndIdleShowsNothing) {
    auto main = makeMain();
    // The flags stand before the window, so they are destroyed after it, and a model cleared as
    // the window goes still has somewhere to write.
    bool detailCleared = false;
    bool windowModelCleared = false;
    std::shared_ptr<Model> windowModel;
    NavBackStack<std::string> stack{"list"};
    runtime::MutableState<bool> dialog(false);
    window::Window window(main, {.title = "navigation", .width = 200, .height = 160, .density = 1});
    window.setContent([&] {
        windowModel = lifecycle::viewModel<Model>([&] {
            auto made = std::make_shared<Model>();
            made->cleared = &windowModelCleared;
            return made;
        });
        NavDisplay(stack, NavDisplayOptions<std::string>{.entryProvider = [&](const std::string& key) {
                       return NavEntry<std::string>{.key = key, .content = [&](const std::string& shown) {
                                                        if (shown == "list") {
                                                            Box(Modifier().fillMaxSize().background(RED).then(
                                                                input::clickable([&] { stack.add("detail"); })));
                                                            // The list returns before the lookup below, so a
                                                            // Model in an element's store belongs to the detail.
                                                            return;
                                                        }
                                                        // The same type as the window's model, yet a
                                                        // separate object: the default decorator makes the
                                                        // element's store the current owner inside its
                                                        // content.
                                                        lifecycle::viewModel<Model>([&] {
                                                            auto made = std::make_shared<Model>();
                                                            made->cleared = &detailCleared;
                                                            return made;
                                                        });
                                                        Box(Modifier().fillMaxSize().background(BLUE).then(
                                                            input::clickable([&] { dialog.setValue(true); })));
                                                    }};
                   }});
        // Read during composition, so setValue from the click or the dismissal composes this
        // content again.
        if (dialog.value()) {
            overlay::Dialog([&] { dialog.setValue(false); }, {},
                            [] { Box(Modifier().size(100_dp, 50_dp).background(Color::WHITE)); });
        }
    });
    auto pixel = [&](int x, int y) { return window.screenshot().pixel(x, y); };
    ASSERT_TRUE(runUntil(window, [&] { return window.presentedFrameCount() > 0; }));
    EXPECT_EQ(pixel(10, 10), RED);

    // (100, 80) is the middle of the 200 by 160 window. (10, 10) lies outside the dialog to come,
    // so its colour tells which screen is behind.
    pushButton(SDL_MOUSEBUTTONDOWN, 100, 80);
    pushButton(SDL_MOUSEBUTTONUP, 100, 80);
    ASSERT_TRUE(runUntil(window, [&] { return pixel(10, 10) == BLUE; }));

    // The same spot now belongs to the detail, whose click opens the dialog instead of pushing.
    pushButton(SDL_MOUSEBUTTONDOWN, 100, 80);
    pushButton(SDL_MOUSEBUTTONUP, 100, 80);
    // The scrim darkens the detail; the dialog's content sits in the middle.
    ASSERT_TRUE(runUntil(window, [&] { return pixel(100, 80) == Color::WHITE; }));
    // The scrim leaves 80 of the blue's 200, two fifths.
    EXPECT_EQ(pixel(10, 10), Color::rgba(0, 0, 80, 255));
    // Centred, the 100 by 50 content starts at x = (200 - 100) / 2 = 50 and y = (160 - 50) / 2 =
    // 55, so column 50 is its first and column 49 is still scrim.
    EXPECT_EQ(pixel(50, 60), Color::WHITE);
    EXPECT_EQ(pixel(49, 60), Color::rgba(0, 0, 80, 255));

    // Nothing changes while it stands.
    uint64_t presented = window.presentedFrameCount();
    for (int turn = 0; turn < 10; ++turn)
        window.runOnce(10);
    EXPECT_EQ(window.presentedFrameCount(), presented);

    pushKey(SDLK_ESCAPE);
    // Full blue means the scrim is gone with the detail still on top; its uncleared model confirms
    // that this Escape did not pop the stack.
    ASSERT_TRUE(runUntil(window, [&] { return pixel(10, 10) == BLUE; }));
    EXPECT_FALSE(detailCleared);
    // With no dialog left, Escape reaches the display's back handler, which removes the top
    // element since no onBack was given.
    pushKey(SDLK_ESCAPE);
    ASSERT_TRUE(runUntil(window, [&] { return pixel(10, 10) == RED; }));
    EXPECT_TRUE(detailCleared);
    EXPECT_EQ(stack.size(), 1u);
    EXPECT_FALSE(windowModelCleared);
    // The detail's model lived in its element's store, so the one counted here is the model looked
    // up outside the display.
    EXPECT_EQ(window.environment().viewModelStore().size(), 1u);
}

}  // namespace
}  // namespace orv::ui::navigation
