#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/entry/OrveltideLinux.hpp"
#include "platform/concurrent/Clock.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/window/tests/Patience.hpp"

namespace orv::host::entry::testing {

// The core's main dispatcher for a test that pumps it by hand: on a virtual clock, each post counted by `posts`
// so that a wait sleeps until the next one.
inline std::shared_ptr<platform::concurrent::MainDispatcher> pumpedMain(const ui::window::testing::PostSignal& posts) {
    return std::make_shared<platform::concurrent::MainDispatcher>(
        std::make_shared<platform::concurrent::VirtualClock>(), posts.wakeUp());
}

// The core over the build's bundle with its app folder at `home`/app and its media-control files in `home`/run.
inline OrveltideLinuxOptions testCoreOptions(const std::filesystem::path& home,
                                             std::shared_ptr<platform::concurrent::MainDispatcher> main) {
    return {
        .bundle = ORV_BUNDLE_DIR,
        .buildVersion = "test",
        .environment = [app = home / "app"](const std::string& name) -> std::optional<std::string> {
            if (name == "ORVELTIDE_HOME")
                return app.string();
            return std::nullopt;
        },
        .main = std::move(main),
        .runtimeFolder = home / "run",
    };
}

}  // namespace orv::host::entry::testing
