// The toolkit's window demo: two buttons, a drag area and a scrolling column. With --screenshot PATH it writes the
// first presented frame as a PNG and exits.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

#include "platform/concurrent/Clock.hpp"
#include "ui/image/PngEncoder.hpp"
#include "ui/window/Window.hpp"
#include "ui/window/tests/WindowDemo.hpp"

int main(int argc, char** argv) {
    using namespace orv;
    std::string screenshotPath;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshotPath = argv[i + 1];
    }
    try {
        auto main = std::make_shared<platform::concurrent::MainDispatcher>(
            std::make_shared<platform::concurrent::SystemClock>(), ui::window::Window::wakeUp);
        ui::window::demo::DemoState state;
        ui::window::Window window(
            main, {.title = "Toolkit demo", .width = 216, .height = 94, .background = ui::window::demo::BACKGROUND});
        window.setContent([&] { ui::window::demo::WindowDemo(state); });
        while (window.runOnce(1000)) {
            if (!screenshotPath.empty() && window.presentedFrameCount() > 0) {
                auto shot = window.screenshot();
                auto png =
                    ui::image::encodePng({shot.width(), shot.height(), {shot.rgba().begin(), shot.rgba().end()}});
                std::ofstream(screenshotPath, std::ios::binary)
                    .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
                break;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
