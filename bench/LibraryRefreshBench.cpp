#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "catalog/CatalogRefresher.hpp"
#include "catalog/DecoderProbe.hpp"
#include "catalog/LibrarySoundtrackStore.hpp"
#include "core/catalog/Sha256.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxBundledMusic.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/LinuxLog.hpp"
#include "linux/LinuxMusicFolder.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "playback/linux/DecoderChain.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using orv::playback::api::AudioDecoderFactory;

constexpr int IMPORTED = 2'000;

// The library over the real adapters: the bundle's built-in tunes, 2,000 distinct imported NSF files of three
// songs each in a temporary folder, no packs, no pictures; the real decoder chain as the inspector.
struct Library {
    orv::testing::TempDir dir;
    std::shared_ptr<orv::platform::files::FileSystem> files = std::make_shared<orv::platform::files::PosixFileSystem>();
    std::shared_ptr<orv::linux::LinuxMusicFolder> folder =
        std::make_shared<orv::linux::LinuxMusicFolder>(dir / "imported-music", files);
    std::shared_ptr<orv::catalog::LibrarySoundtrackStore> store =
        std::make_shared<orv::catalog::LibrarySoundtrackStore>(
            std::make_shared<orv::linux::LinuxBundledMusic>(fs::path(ORV_SOURCE_DIR) / "assets", "bench", files),
            folder,
            std::make_shared<orv::linux::LinuxAddOnStorage>(
                dir / "add-ons", dir / "add-on-downloads", [] { return std::optional<std::int64_t>(); }, files),
            std::make_shared<orv::linux::LinuxFetchedPictures>(dir / "fetched-artwork", files));
    std::shared_ptr<AudioDecoderFactory> factory;
    std::shared_ptr<orv::core::catalog::SoundtrackFileInspector> inspector;
    std::ostringstream log;
    int databases = 0;

    // `isolated`: the decoders probe in their helper processes, as the program runs them.
    explicit Library(bool isolated = false)
        : factory(isolated ? std::shared_ptr<AudioDecoderFactory>(
                                 std::make_shared<orv::playback::isolated::IsolatedDecoderFactory>(ORV_DECODER_HELPER))
                           : orv::playback::linux::makeDecoderChain()) {
        for (int i = 0; i < IMPORTED; ++i) {
            folder->put("tune " + std::to_string(i) + ".nsf",
                        orv::shared::music::makeNsf(
                            {.frequencyHz = 110.0 + i, .songCount = 3, .title = "Tune " + std::to_string(i)}));
        }
        inspector = orv::catalog::probeInspector(
            [f = factory](std::span<const std::uint8_t> bytes) { return f->probe(bytes); });
    }

    std::unique_ptr<orv::catalog::CatalogRefresher> refresher() {
        auto database =
            orv::core::database::createCatalogDatabase(dir / ("catalog-" + std::to_string(databases++) + ".db"));
        auto seeder = std::make_shared<orv::core::catalogdata::CatalogSeeder>(database, store, inspector);
        return std::make_unique<orv::catalog::CatalogRefresher>(seeder, std::make_shared<orv::linux::LinuxLog>(log));
    }

    // Milliseconds of SHA-256 over every listed file's bytes, read beforehand (the hashing alone).
    double hashMs() {
        std::vector<std::vector<std::uint8_t>> all;
        for (const auto& name : store->listFiles())
            all.push_back(store->read(name));
        const auto start = std::chrono::steady_clock::now();
        for (const auto& bytes : all)
            benchmark::DoNotOptimize(orv::core::catalog::Sha256::hex(bytes));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

// A first launch: every file listed, read, hashed, probed by the real decoders and written into a new
// catalog.db. The counter hash_share is the part of one refresh that SHA-256 of the same bytes takes.
// Argument 1: the probes run in helper processes (against 0, in this process).
void BM_LibraryRefreshFirst2000(benchmark::State& state) {
    Library library(state.range(0) == 1);
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto refresher = library.refresher();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        refresher->refresh();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double hashMs = library.hashMs();
    state.counters["files"] = IMPORTED;
    state.counters["hash_ms"] = hashMs;
    state.counters["hash_share"] = hashMs / (totalMs / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LibraryRefreshFirst2000)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

// A launch with nothing changed: the content version (the folder's listing among it) equals the stored one.
void BM_LibraryRefreshUnchanged2000(benchmark::State& state) {
    Library library;
    auto refresher = library.refresher();
    refresher->refresh();
    for (auto _ : state)
        refresher->refresh();
    state.counters["files"] = IMPORTED;
}
BENCHMARK(BM_LibraryRefreshUnchanged2000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
