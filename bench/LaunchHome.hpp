#pragma once

// A home for launch benchmarks: `imported` small NSF files (three songs each, distinct titles) in its imported
// music folder, and on `warm()` what a first launch leaves: those files in the catalog and the welcome shown.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/entry/OrveltideLinux.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/TempDir.hpp"

namespace orv::bench {

class LaunchHome {
  public:
    explicit LaunchHome(int imported) {
        const auto music = home_ / "imported-music";
        std::filesystem::create_directories(music);
        for (int i = 0; i < imported; ++i) {
            const auto bytes = shared::music::makeNsf(
                {.frequencyHz = 110.0 + i % 2'000, .songCount = 3, .title = "Tune " + std::to_string(i)});
            std::ofstream(music / ("tune " + std::to_string(i) + ".nsf"), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }

    // Runs a first launch in this process to its end: the catalog refreshed over the files, the welcome done.
    void warm() const {
        auto main = platform::concurrent::MainDispatcher::forTests();
        {
            host::entry::OrveltideLinux first({.bundle = ORV_BENCH_BUNDLE,
                                               .buildVersion = "bench",
                                               .environment = environment(),
                                               .main = main,
                                               .runtimeFolder = home_ / "run"});
            first.start({});
            first.services().preferencesRepository()->setWelcomeShown();
            first.services().catalogRefresher()->refresh();
            main->runUntilIdle();
        }
        main->runUntilIdle();
    }

    const std::filesystem::path& path() const { return home_.path(); }

    linux::EnvironmentLookup environment() const {
        return [home = home_.path()](const std::string& name) -> std::optional<std::string> {
            if (name == "ORVELTIDE_HOME")
                return home.string();
            return std::nullopt;
        };
    }

  private:
    orv::testing::TempDir home_{"orveltide-bench"};
};

}  // namespace orv::bench
