// The program with the real core and window, writing its window as a PNG once the content has settled, then ending
// as the close button does: `orveltide_screenshot <png> [width height]`.
// ORV_SHOT_WELCOME_SHOWN=1 stores that the welcome was shown first (the home as a returning user sees it);
// ORV_SHOT_STEPS lists what to do before the shot, ';' apart: "click:X,Y" (window points), "move:X,Y" (the mouse
// moves there with no button held), "key:escape",
// "wheel:X,Y,NOTCHES" (negative scrolls down), "key:tab", "key:shift-tab", "key:enter", "key:space", "key:down",
// "key:right", "key:end", "key:home", "key:pageup", "key:pagedown", "wait:MS". Each step and the shot come once nothing
// was drawn for ORV_SHOT_SETTLE_MS (600 by default).
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/DesktopHost.hpp"
#include "host/entry/OrveltideLinux.hpp"
#include "host/tests/WindowDriver.hpp"
#include "ui/window/Window.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> stepsOf(const char* text) {
    std::vector<std::string> steps;
    std::stringstream in(text ? text : "");
    for (std::string step; std::getline(in, step, ';');) {
        if (!step.empty())
            steps.push_back(step);
    }
    return steps;
}

void runStep(const std::string& step, std::uint32_t windowId) {
    if (step.rfind("click:", 0) == 0) {
        int x = 0, y = 0;
        std::sscanf(step.c_str() + 6, "%d,%d", &x, &y);
        orv::host::testing::click(windowId, x, y);
    } else if (step.rfind("move:", 0) == 0) {
        int x = 0, y = 0;
        std::sscanf(step.c_str() + 5, "%d,%d", &x, &y);
        orv::host::testing::moveTo(windowId, x, y);
    } else if (step.rfind("wheel:", 0) == 0) {
        int x = 0, y = 0;
        float notches = 0;
        std::sscanf(step.c_str() + 6, "%d,%d,%f", &x, &y, &notches);
        orv::host::testing::wheel(windowId, x, y, notches);
    } else if (step == "key:escape") {
        orv::host::testing::pressEscape(windowId);
    } else if (step == "key:tab" || step == "key:shift-tab") {
        orv::host::testing::pressKey(windowId, SDL_SCANCODE_TAB, SDLK_TAB, step == "key:tab" ? KMOD_NONE : KMOD_SHIFT);
    } else if (step == "key:enter") {
        orv::host::testing::pressKey(windowId, SDL_SCANCODE_RETURN, SDLK_RETURN);
    } else if (step == "key:space") {
        orv::host::testing::pressKey(windowId, SDL_SCANCODE_SPACE, SDLK_SPACE);
    } else if (step == "key:down" || step == "key:right") {
        const bool down = step == "key:down";
        orv::host::testing::pressKey(windowId, down ? SDL_SCANCODE_DOWN : SDL_SCANCODE_RIGHT,
                                     down ? SDLK_DOWN : SDLK_RIGHT);
    } else if (step == "key:end" || step == "key:home" || step == "key:pageup" || step == "key:pagedown") {
        const auto [scancode, key] = step == "key:end"      ? std::pair{SDL_SCANCODE_END, SDLK_END}
                                     : step == "key:home"   ? std::pair{SDL_SCANCODE_HOME, SDLK_HOME}
                                     : step == "key:pageup" ? std::pair{SDL_SCANCODE_PAGEUP, SDLK_PAGEUP}
                                                            : std::pair{SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN};
        orv::host::testing::pressKey(windowId, scancode, key);
    } else if (step.rfind("wait:", 0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(step.c_str() + 5)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4)
        return 2;
    const std::string path = argv[1];
    const auto steps = stepsOf(std::getenv("ORV_SHOT_STEPS"));
    const char* settleText = std::getenv("ORV_SHOT_SETTLE_MS");
    const auto settle = std::chrono::milliseconds(settleText ? std::atoi(settleText) : 600);
    const bool welcomeShown = std::getenv("ORV_SHOT_WELCOME_SHOWN") != nullptr;
    orv::host::blockQuitSignals();
    const auto environment = orv::linux::systemEnvironment();

    std::unique_ptr<orv::host::testing::FrameTicker> ticker;
    Clock::time_point lastFrame = Clock::now();
    size_t nextStep = 0;
    bool started = false;
    const int status = orv::host::runDesktopHost({
        .bundle = orv::host::bundleFolder(environment),
        .environment = environment,
        .width = argc == 4 ? std::atoi(argv[2]) : 1280,
        .height = argc == 4 ? std::atoi(argv[3]) : 800,
        .afterFrame =
            [&](orv::ui::window::Window& window, orv::host::entry::OrveltideLinux& core) {
                // The root stays blank until the preferences are read.
                auto& services = core.services();
                if (!services.currentPreferences()->preferences().value())
                    return true;
                if (!started) {
                    started = true;
                    if (welcomeShown)
                        services.preferencesRepository()->setWelcomeShown();
                    // A frame now and then even when nothing changes, so the settle time can be told.
                    ticker =
                        std::make_unique<orv::host::testing::FrameTicker>(orv::host::testing::windowIdOf(window), 100);
                    lastFrame = Clock::now();
                    return true;
                }
                // A frame of the ticker alone draws nothing new; anything else restarts the settle time.
                static std::uint64_t seenDraws = 0;
                const auto draws = window.scene().drawCount();
                if (draws != seenDraws) {
                    seenDraws = draws;
                    lastFrame = Clock::now();
                    return true;
                }
                if (Clock::now() - lastFrame < settle)
                    return true;
                if (nextStep < steps.size()) {
                    runStep(steps[nextStep++], orv::host::testing::windowIdOf(window));
                    lastFrame = Clock::now();
                    return true;
                }
                orv::host::testing::savePng(window, path);
                ticker.reset();  // while SDL still runs (see FrameTicker)
                return false;
            },
    });
    ticker.reset();
    return status;
}
