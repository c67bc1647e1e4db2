// The window host on a real X server: an Xvfb of its own on a free display, used only by this test.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/Clock.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/window/Window.hpp"
#include "ui/window/WindowPlacement.hpp"
#include "ui/window/tests/WindowDemo.hpp"
#include "ui/window/tests/X11PropertyReader.hpp"
#include "ui/window/tests/XvfbTesting.hpp"

// Last: Xlib's macros (None, Bool) would change the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace orv::ui::window {
namespace {

void pushMotion(int x, int y, bool pressed) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = pressed ? SDL_BUTTON_LMASK : 0;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void pushWheel(int x, int y, int notchesDown) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = -notchesDown;
    event.wheel.preciseY = static_cast<float>(-notchesDown);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    SDL_PushEvent(&event);
}

void pushWindowEvent(Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    SDL_PushEvent(&event);
}

using WindowXvfbTest = testing::XvfbTest;
using testing::pushButton;
using testing::runUntil;
using testing::runUntilPushedAreHandled;

// Has the X server answer all the window's connection sent so far (the events those requests made are then in
// the connection's queue), then runs turns until they and every pushed event have been handled.
bool runUntilQuiet(Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window.sdlWindow(), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        XSync(info.info.x11.display, False);
    return runUntilPushedAreHandled(window);
}

TEST_F(WindowXvfbTest, aSyntheticClickReachesAButtonTheScreenshotShowsItAndAnIdleWindowPresentsNothing) {
    auto main = makeMain();
    demo::DemoState state;
    Window window(main, {.title = "demo", .width = 216, .height = 94, .density = 1, .background = demo::BACKGROUND});
    window.setContent([&] { demo::WindowDemo(state); });
    ASSERT_TRUE(runUntil(window, [&] { return window.presentedFrameCount() > 0; }));
    auto first = window.screenshot();
    ASSERT_EQ(first.width(), 216);
    ASSERT_EQ(first.height(), 94);
    EXPECT_EQ(first.pixel(20, 20), demo::BUTTON);
    EXPECT_EQ(first.pixel(100, 20), demo::BUTTON);
    EXPECT_EQ(first.pixel(2, 2), demo::BACKGROUND);

    pushButton(SDL_MOUSEBUTTONDOWN, 30, 20);
    pushButton(SDL_MOUSEBUTTONUP, 31, 21);
    ASSERT_TRUE(runUntil(window, [&] { return state.firstClicks.peek() == 1; }));
    ASSERT_TRUE(runUntil(window, [&] { return window.screenshot().pixel(30, 20) == demo::CLICKED; }));
    auto clicked = window.screenshot();
    EXPECT_EQ(clicked.pixel(100, 20), demo::BUTTON);
    EXPECT_EQ(state.secondClicks.peek(), 0);

    // Idle: once all that came has been handled, turns go by (each waiting in SDL) and nothing is presented.
    ASSERT_TRUE(runUntilQuiet(window));
    uint64_t presented = window.presentedFrameCount();
    for (int turn = 0; turn < 10; ++turn)
        ASSERT_TRUE(window.runOnce(20));
    EXPECT_EQ(window.presentedFrameCount(), presented);
}

// A state written with a value that changes nothing shown: the scene composes and draws again, damages nothing, and
// nothing is sent to the window; a value that does change what shows is presented.
TEST_F(WindowXvfbTest, aDrawingThatDamagesNothingIsNotPresented) {
    auto main = makeMain();
    runtime::MutableState<int> shade{0};
    Window window(main, {.title = "same", .width = 64, .height = 48, .density = 1, .background = demo::BACKGROUND});
    window.setContent([&] {
        const auto colour = shade.value() < 2 ? demo::BUTTON : demo::CLICKED;
        layout::Box(layout::Modifier().size(unit::Dp{20.f}, unit::Dp{20.f}).background(colour));
    });
    ASSERT_TRUE(runUntil(window, [&] { return window.presentedFrameCount() > 0; }));
    ASSERT_TRUE(runUntilQuiet(window));
    const uint64_t presented = window.presentedFrameCount();
    const uint64_t drawn = window.scene().drawCount();

    shade.setValue(1);
    ASSERT_TRUE(runUntil(window, [&] { return window.scene().drawCount() > drawn; }));
    ASSERT_TRUE(runUntilQuiet(window));
    EXPECT_EQ(window.presentedFrameCount(), presented);
    EXPECT_EQ(window.screenshot().pixel(10, 10), demo::BUTTON);

    shade.setValue(2);
    ASSERT_TRUE(runUntil(window, [&] { return window.screenshot().pixel(10, 10) == demo::CLICKED; }));
    EXPECT_GT(window.presentedFrameCount(), presented);
}

// An idle turn with no limit sleeps until something is due: a timer that comes due runs in it, and a task posted
// from another thread wakes it; a turn that has waited returns having run what woke it.
TEST_F(WindowXvfbTest, aTurnWithoutALimitSleepsUntilATimerComesDueOrAnotherThreadPosts) {
    auto main = makeMain();
    demo::DemoState state;
    Window window(main, {.title = "idle", .width = 64, .height = 48, .density = 1});
    window.setContent([&] { demo::WindowDemo(state); });
    ASSERT_TRUE(runUntil(window, [&] { return window.presentedFrameCount() > 0; }));
    // Whatever the first frames left over (the exposure, the window's own events) is taken first.
    ASSERT_TRUE(runUntilQuiet(window));

    bool timerRan = false;
    main->postDelayed(30, [&] { timerRan = true; });
    while (!timerRan)
        ASSERT_TRUE(window.runOnce());

    std::atomic<bool> posted{false};
    std::thread other([&] { main->post([&] { posted = true; }); });
    while (!posted)
        ASSERT_TRUE(window.runOnce());
    other.join();
}

// The same turn wakes for what reaches the window from elsewhere: an event another thread pushes into SDL (as
// SDL's own audio thread does when a device comes or goes) and an event the X server sends (another client
// resizes the window).
TEST_F(WindowXvfbTest, aTurnWithoutALimitWakesForAnEventAnotherThreadPushesAndForOneTheXServerSends) {
    auto main = makeMain();
    Window window(main, {.title = "woken", .width = 64, .height = 48, .density = 1});
    window.setContent([] {});
    ASSERT_TRUE(runUntil(window, [&] { return window.presentedFrameCount() > 0; }));
    ASSERT_TRUE(runUntilQuiet(window));

    const Uint32 theirs = SDL_RegisterEvents(1);
    int heard = 0;
    bool resized = false;
    window.setEventHook([&](const SDL_Event& event) {
        heard += event.type == theirs ? 1 : 0;
        resized = resized || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
                              event.window.data1 == 96);
    });
    std::thread pusher([theirs] {
        SDL_Event event{};
        event.type = theirs;
        SDL_PushEvent(&event);
    });
    while (heard == 0)
        ASSERT_TRUE(window.runOnce());
    pusher.join();
    EXPECT_EQ(heard, 1);

    const auto id = window.x11WindowId();
    ASSERT_TRUE(id);
    Display* other = XOpenDisplay(xvfb.display()->c_str());
    ASSERT_NE(other, nullptr);
    XResizeWindow(other, static_cast<::Window>(*id), 96, 72);
    XSync(other, False);
    while (!resized)
        ASSERT_TRUE(window.runOnce());
    XCloseDisplay(other);
    window.setEventHook({});
}

// The row a pixel row of the column's viewport shows.
graphics::Color rowColorAt(const demo::DemoState& state, int y) {
    int row = (y - demo::COLUMN.top + state.column.value()) / demo::ROW_HEIGHT;
    return row % 2 ? demo::ODD_ROW : demo::EVEN_ROW;
}

TEST_F(WindowXvfbTest, theLongColumnScrollsByTheWheelAndByADrag) {
    auto main = makeMain();
    demo::DemoState state;
    Window window(main, {.title = "demo", .width = 216, .height = 94, .density = 1, .background = demo::BACKGROUND});
    window.setContent([&] { demo::WindowDemo(state); });
    ASSERT_TRUE(runUntil(window, [&] { return window.presentedFrameCount() > 0; }));
    int x = (demo::COLUMN.left + demo::COLUMN.right) / 2;
    EXPECT_EQ(window.screenshot().pixel(x, 12), demo::EVEN_ROW);

    pushWheel(x, 20, 1);
    ASSERT_TRUE(runUntil(window, [&] { return state.column.value() == 48; })) << "48 px a notch";
    ASSERT_TRUE(runUntil(window, [&] { return window.screenshot().pixel(x, 12) == rowColorAt(state, 12); }));
    EXPECT_EQ(rowColorAt(state, 12), demo::ODD_ROW);

    // 20 px up: 12 past the slop.
    pushButton(SDL_MOUSEBUTTONDOWN, x, 34);
    pushMotion(x, 24, true);
    pushMotion(x, 14, true);
    pushButton(SDL_MOUSEBUTTONUP, x, 14);
    ASSERT_TRUE(runUntil(window, [&] { return state.column.value() >= 60; }));
    ASSERT_TRUE(runUntil(window, [&] { return !window.scene().needsFrame(); }));
    EXPECT_GE(state.column.value(), 60);
    ASSERT_TRUE(runUntil(window, [&] { return window.screenshot().pixel(x, 12) == rowColorAt(state, 12); }));
    EXPECT_EQ(state.firstClicks.peek(), 0);
}

TEST_F(WindowXvfbTest, windowEventsMoveTheContentsLifecycleAndClosingEndsIt) {
    using lifecycle::LifecycleState;
    auto main = makeMain();
    std::vector<LifecycleState> heard;
    std::optional<Window> window;
    window.emplace(main, WindowOptions{.title = "lifecycle", .width = 40, .height = 30, .density = 1});
    auto& lifecycle = window->environment().lifecycle();
    auto observer = lifecycle.addObserver([&](LifecycleState s) { heard.push_back(s); });
    window->setContent([] {});
    ASSERT_TRUE(runUntil(*window, [&] { return window->presentedFrameCount() > 0; }));

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(runUntil(*window, [&] { return lifecycle.currentState() == LifecycleState::RESUMED; }));
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(runUntil(*window, [&] { return lifecycle.currentState() == LifecycleState::STARTED; }));
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(runUntil(*window, [&] { return lifecycle.currentState() == LifecycleState::CREATED; }));
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(runUntil(*window, [&] { return lifecycle.currentState() == LifecycleState::STARTED; }));
    pushWindowEvent(SDL_WINDOWEVENT_HIDDEN);
    ASSERT_TRUE(runUntil(*window, [&] { return lifecycle.currentState() == LifecycleState::CREATED; }));

    window->close();
    EXPECT_FALSE(window->runOnce(0));
    EXPECT_EQ(heard.back(), LifecycleState::DESTROYED);
    window.reset();
}

void pushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    SDL_PushEvent(&event);
}

int pixelsOf(const graphics::ImageBitmap& image, const unit::IntRect& area, graphics::Color color) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x)
            n += image.pixel(x, y) == color ? 1 : 0;
    }
    return n;
}

TEST_F(WindowXvfbTest, TextTypedIntoTheDemosFieldShowsOnScreenAndTextInputRunsOnlyWhileItIsFocused) {
    auto main = makeMain();
    demo::DemoState state;
    auto fonts = std::make_shared<text::FontCollection>();
    fonts->add("font:base", platform::files::PosixFileSystem().read(ORV_TEST_FONT_BASE, 64u << 20));
    fonts->setFallbacks({"font:base"});
    state.text = std::make_shared<foundation::TextServices>(fonts);
    // 32 px taller than the plain demo, for the text field.
    Window window(main, {.title = "demo", .width = 216, .height = 126, .density = 1, .background = demo::BACKGROUND});
    window.setContent([&] { demo::WindowDemo(state); });
    ASSERT_TRUE(runUntil(window, [&] { return window.presentedFrameCount() > 0; }));
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(pixelsOf(window.screenshot(), demo::FIELD_AREA, demo::FIELD_TEXT), 0);

    // Typing before the field has the focus goes nowhere.
    pushText("x");
    ASSERT_TRUE(runUntilPushedAreHandled(window));
    EXPECT_EQ(state.field.text(), "");

    int x = demo::FIELD_AREA.left + 20, y = (demo::FIELD_AREA.top + demo::FIELD_AREA.bottom) / 2;
    pushButton(SDL_MOUSEBUTTONDOWN, x, y);
    pushButton(SDL_MOUSEBUTTONUP, x, y);
    ASSERT_TRUE(runUntil(window, [&] { return SDL_IsTextInputActive() == SDL_TRUE; }));
    pushText("Mega");
    pushText(" Man");
    ASSERT_TRUE(runUntil(window, [&] { return state.field.text() == "Mega Man"; }));
    ASSERT_TRUE(
        runUntil(window, [&] { return pixelsOf(window.screenshot(), demo::FIELD_AREA, demo::FIELD_TEXT) > 40; }));
    // Those frames sent only the field's changes to the X server, which shows them where the rest stayed.
    const auto id = window.x11WindowId();
    ASSERT_TRUE(id);
    const auto shown = window.screenshot();
    const auto server = testing::serverPixelsOf(*id, shown.width(), shown.height());
    ASSERT_EQ(server.size(), static_cast<std::size_t>(shown.width()) * static_cast<std::size_t>(shown.height()));
    int differing = 0;
    for (int py = 0; py < shown.height(); ++py) {
        for (int px = 0; px < shown.width(); ++px)
            differing +=
                server[static_cast<std::size_t>(py * shown.width() + px)] != (shown.pixel(px, py).argb & 0xFFFFFF) ? 1
                                                                                                                   : 0;
    }
    EXPECT_EQ(differing, 0);

    // Escape is no editing key: nothing takes it, and the field keeps its text and focus.
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&escape);
    ASSERT_TRUE(runUntilPushedAreHandled(window));
    EXPECT_TRUE(SDL_IsTextInputActive());
    window.focusManager().clearFocus();
    ASSERT_TRUE(runUntil(window, [&] { return SDL_IsTextInputActive() == SDL_FALSE; }));
    EXPECT_EQ(state.field.text(), "Mega Man");
}

TEST_F(WindowXvfbTest, theThemeVariantReadsBackFromTheServer) {
    auto main = makeMain();
    Window window(main, {.title = "variant", .width = 64, .height = 48, .density = 1});
    const auto id = window.x11WindowId();
    ASSERT_TRUE(id);
    EXPECT_EQ(testing::themeVariantOf(*id), std::nullopt);
    window.setThemeVariant(true);
    EXPECT_EQ(testing::themeVariantOf(*id), "dark");
    window.setThemeVariant(false);
    EXPECT_EQ(testing::themeVariantOf(*id), "light");
}

}  // namespace
// Where the window first stands on a display's usable area: as asked where it fits, cut to the area where it does
// not, never below the minimum, centred.
TEST(WindowPlacementTest, TheFirstPlaceFitsTheUsableAreaAboveTheMinimumAndCentred) {
    struct Case {
        const char* screen;
        ScreenRect usable;
        ScreenRect place;
    };
    // Asked: 1280 x 800, at least 360 x 480.
    const std::vector<Case> cases = {
        {"a large screen", {0, 0, 1920, 1080}, {320, 140, 1280, 800}},
        {"exactly the size", {0, 0, 1280, 800}, {0, 0, 1280, 800}},
        {"a phone-shaped screen", {0, 0, 420, 800}, {0, 0, 420, 800}},
        {"a panel on top and one on the left", {64, 32, 1216, 768}, {64, 32, 1216, 768}},
        {"a panel below a small screen", {0, 0, 1024, 728}, {0, 0, 1024, 728}},
        {"the second of two screens", {1920, 0, 1600, 900}, {2080, 50, 1280, 800}},
        {"narrower than the minimum", {0, 0, 320, 900}, {-20, 50, 360, 800}},
        {"lower than the minimum", {0, 0, 800, 400}, {0, -40, 800, 480}},
        {"smaller than the minimum both ways", {0, 0, 320, 240}, {-20, -120, 360, 480}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstWindowPlace(c.usable, 1280, 800, 360, 480), c.place) << c.screen;
}

// The same on a real X server, whose whole screen is usable (no desktop, no panels), as the server reports the
// window's place.
TEST(WindowPlacementTest, TheRealWindowOpensFittedToASmallScreenAndAsAskedOnALargeOne) {
    struct Case {
        const char* screen;
        ScreenRect place;
    };
    const std::vector<Case> cases = {
        {"420x800x24", {0, 0, 420, 800}},
        {"1920x1080x24", {320, 140, 1280, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        orv::testing::XvfbServer xvfb(c.screen);
        ASSERT_TRUE(xvfb.display()) << "Xvfb did not start (scripts/install-deps installs it)";
        setenv("DISPLAY", xvfb.display()->c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        {
#ifdef ORV_LSAN
            __lsan::ScopedDisabler sdlAllocations;
#endif
            auto main = std::make_shared<platform::concurrent::MainDispatcher>(
                std::make_shared<platform::concurrent::SystemClock>(), Window::wakeUp);
            Window window(main, {.title = "placed",
                                 .width = 1280,
                                 .height = 800,
                                 .minimumWidth = 360,
                                 .minimumHeight = 480,
                                 .fitToScreen = true,
                                 .density = 1});
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            ASSERT_TRUE(SDL_GetWindowWMInfo(window.sdlWindow(), &info));
            Display* display = info.info.x11.display;
            XSync(display, False);
            XWindowAttributes attributes{};
            ASSERT_TRUE(XGetWindowAttributes(display, info.info.x11.window, &attributes));
            int x = 0, y = 0;
            ::Window child = 0;
            XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            EXPECT_EQ((ScreenRect{x, y, attributes.width, attributes.height}), c.place);
        }
        SDL_Quit();
        unsetenv("DISPLAY");
    }
}

// The wait of one turn, in ms from now (none: until an event).
TEST(TurnWaitTest, aTurnWaitsForTheFirstThingDueAndWithoutLimitWhenNothingIs) {
    struct Case {
        const char* what;
        TurnDue due;
        std::optional<int64_t> wait;
    };
    const std::vector<Case> cases = {
        {"nothing due, no limit", {}, std::nullopt},
        {"nothing due, the caller's limit", {.limitMs = 1000}, 1000},
        {"a timer in 40 ms", {.timerAtMs = 140}, 40},
        {"a frame before the timer", {.frameAtMs = 116, .timerAtMs = 140}, 16},
        {"a timer before the limit", {.timerAtMs = 140, .limitMs = 1000}, 40},
        {"the limit before the timer", {.timerAtMs = 5000, .limitMs = 20}, 20},
        {"a timer already past", {.timerAtMs = 90}, 0},
        {"work waiting takes no wait", {.workWaiting = true, .timerAtMs = 140}, 0},
        {"work waiting with nothing else", {.workWaiting = true}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(turnWaitMs(100, c.due), c.wait) << c.what;
}

}  // namespace orv::ui::window
