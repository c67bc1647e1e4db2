#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/entry/OrveltideLinux.hpp"

namespace orv::host::entry::testing {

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
