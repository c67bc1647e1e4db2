// The program with the real core and window, writing its window as a PNG once the content has settled, then ending
// as the close button does: `orveltide_screenshot <png> [width height]`.
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/DesktopHost.hpp"
#include "linux/entry/OrveltideLinux.hpp"
#include "ui/image/PngEncoder.hpp"
#include "ui/window/Window.hpp"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4)
        return 2;
    const std::string path = argv[1];
    orv::host::blockQuitSignals();
    const auto environment = orv::linux::systemEnvironment();
    return orv::host::runDesktopHost({
        .bundle = orv::host::bundleFolder(environment),
        .environment = environment,
        .width = argc == 4 ? std::atoi(argv[2]) : 1280,
        .height = argc == 4 ? std::atoi(argv[3]) : 800,
        .afterFrame =
            [&](orv::ui::window::Window& window, orv::linux::entry::OrveltideLinux& core) {
                // The root stays blank until the preferences are read; the frame after that shows it.
                if (!core.services().currentPreferences()->preferences().value())
                    return true;
                auto shot = window.screenshot();
                auto png =
                    orv::ui::image::encodePng({shot.width(), shot.height(), {shot.rgba().begin(), shot.rgba().end()}});
                std::ofstream(path, std::ios::binary)
                    .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
                return false;
            },
    });
}
