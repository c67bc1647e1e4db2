// Importing one picked NSF file into an imported-music folder that holds 2,000 files already, against the
// SHA-256 of those 2,000 files read from the folder (the part of an import that knowing what is there needs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "linux/LinuxMusicFolder.hpp"
#include "linux/PickedFile.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "services/library/DecoderProbe.hpp"
#include "services/library/MusicImporter.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/TempDir.hpp"

namespace {

constexpr int IMPORTED = 2'000;

struct ImportFolder {
    orv::testing::TempDir dir;
    std::shared_ptr<orv::platform::files::FileSystem> files = std::make_shared<orv::platform::files::PosixFileSystem>();
    std::shared_ptr<orv::linux::LinuxMusicFolder> folder =
        std::make_shared<orv::linux::LinuxMusicFolder>(dir / "imported-music", files);
    std::shared_ptr<orv::playback::decoders::GmeDecoderFactory> decoders =
        std::make_shared<orv::playback::decoders::GmeDecoderFactory>();
    orv::services::library::MusicImporter importer{
        {folder, [] { return std::set<std::string>{}; }, [](const std::string&) { return false; },
         orv::services::library::probeInspector(
             [d = decoders](std::span<const std::uint8_t> b) { return d->probe(b); }),
         [](std::stop_token) {}, [](const std::string&) {}, nullptr}};

    ImportFolder() {
        for (int i = 0; i < IMPORTED; ++i)
            folder->put("tune " + std::to_string(i) + ".nsf",
                        orv::shared::music::makeNsf(
                            {.frequencyHz = 110.0 + i, .songCount = 3, .title = "Tune " + std::to_string(i)}));
        files->write(dir / "New.nsf", orv::shared::music::makeNsf({.frequencyHz = 3000.0, .title = "New"}));
    }

    // Milliseconds to read and hash every file of the folder.
    double hashMs() {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& file : folder->list())
            benchmark::DoNotOptimize(orv::platform::hash::Sha256::hex(folder->read(file.name)));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

// One picked file read, checked against what the folder holds, probed, stored; removed again between rounds.
// The counter ratio is an import's time over hashMs.
void BM_ImportOneNsfInto2000(benchmark::State& state) {
    ImportFolder folder;
    const orv::services::library::MusicImporter::PickedFiles picked{
        std::make_shared<orv::linux::PickedFile>(folder.dir / "New.nsf", "", folder.files)};
    double importMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = folder.importer.import([&picked](std::stop_token) { return picked; });
        importMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (outcome.added != 1)
            state.SkipWithError("the file was not imported");
        state.PauseTiming();
        folder.importer.remove("New.nsf");
        state.ResumeTiming();
    }
    double hashMs = 0;
    for (int round = 0; round < 3; ++round)
        hashMs += folder.hashMs() / 3;
    state.counters["files"] = IMPORTED;
    state.counters["hash_ms"] = hashMs;
    state.counters["ratio"] = importMs / static_cast<double>(state.iterations()) / hashMs;
}
BENCHMARK(BM_ImportOneNsfInto2000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
