#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "bench/ProgramProcesses.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxBundledMusic.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/LinuxLog.hpp"
#include "linux/LinuxMusicFolder.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/files/tests/ForwardingFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "services/library/CatalogRefresher.hpp"
#include "services/library/DecoderProbe.hpp"
#include "services/library/LibrarySoundtrackStore.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using orv::playback::api::AudioDecoderFactory;

constexpr int IMPORTED = 2'000;

// The system's file system, counting the calls that reach the disk: metadata is one lstat, list one folder
// read, listWithMetadata one folder read and one stat per entry, read one open, fstat, read and close.
class CountingFileSystem : public orv::platform::files::testing::ForwardingFileSystem {
  public:
    std::atomic<long> lists{0}, metadatas{0}, reads{0};

    std::optional<std::vector<fs::path>> list(const fs::path& folder) override {
        ++lists;
        return ForwardingFileSystem::list(folder);
    }
    // As the program's file system lists a folder: one read of it and one stat per entry beside it.
    std::optional<std::vector<orv::platform::files::ListedEntry>> listWithMetadata(const fs::path& folder) override {
        ++lists;
        auto entries = inner().listWithMetadata(folder);
        if (entries)
            metadatas += static_cast<long>(entries->size());
        return entries;
    }
    std::optional<orv::platform::files::FileMetadata> metadata(const fs::path& path) override {
        ++metadatas;
        return ForwardingFileSystem::metadata(path);
    }
    std::vector<std::uint8_t> read(const fs::path& file, std::uint64_t maxBytes) override {
        ++reads;
        return ForwardingFileSystem::read(file, maxBytes);
    }
    void reset() {
        lists = 0;
        metadatas = 0;
        reads = 0;
    }
};

// The library over the real adapters: the bundle's built-in tunes, `imported` distinct NSF files of three songs
// each in a temporary folder, no packs, no pictures; the real decoder chain as the inspector.
struct Library {
    orv::testing::TempDir dir;
    std::shared_ptr<CountingFileSystem> files = std::make_shared<CountingFileSystem>();
    std::shared_ptr<orv::linux::LinuxMusicFolder> folder =
        std::make_shared<orv::linux::LinuxMusicFolder>(dir / "imported-music", files);
    std::shared_ptr<orv::services::library::LibrarySoundtrackStore> store =
        std::make_shared<orv::services::library::LibrarySoundtrackStore>(
            std::make_shared<orv::linux::LinuxBundledMusic>(fs::path(ORV_SOURCE_DIR) / "assets", "bench", files),
            folder,
            std::make_shared<orv::linux::LinuxAddOnStorage>(
                dir / "add-ons", dir / "add-on-downloads", [] { return std::optional<std::int64_t>(); }, files),
            std::make_shared<orv::linux::LinuxFetchedPictures>(dir / "fetched-artwork", files));
    std::shared_ptr<AudioDecoderFactory> factory;
    std::shared_ptr<orv::core::catalog::SoundtrackFileInspector> inspector;
    std::ostringstream log;
    int databases = 0;
    std::shared_ptr<orv::core::database::CatalogDatabase> database;  // the last refresher's

    // `isolated`: the decoders probe in their helper processes, as the program runs them.
    explicit Library(bool isolated = false, int imported = IMPORTED)
        : factory(isolated ? std::shared_ptr<AudioDecoderFactory>(
                                 std::make_shared<orv::playback::isolated::IsolatedDecoderFactory>(ORV_DECODER_HELPER))
                           : orv::playback::decoders::makeDecoderChain()) {
        folder->startBatch();
        for (int i = 0; i < imported; ++i)
            add(i);
        folder->finishBatch();
        inspector = orv::services::library::probeInspector(
            [f = factory](std::span<const std::uint8_t> bytes) { return f->probe(bytes); });
    }

    // Imports tune number `i`: an NSF of three songs, distinct for every `i`.
    void add(int i) {
        folder->put("tune " + std::to_string(i) + ".nsf",
                    orv::shared::music::makeNsf(
                        {.frequencyHz = 110.0 + i % 2'000, .songCount = 3, .title = "Tune " + std::to_string(i)}));
    }

    std::unique_ptr<orv::services::library::CatalogRefresher> refresher() {
        files->reset();
        database = orv::core::database::createCatalogDatabase(dir / ("catalog-" + std::to_string(databases++) + ".db"));
        auto seeder = std::make_shared<orv::core::catalogdata::CatalogSeeder>(database, store, inspector);
        return std::make_unique<orv::services::library::CatalogRefresher>(seeder,
                                                                          std::make_shared<orv::linux::LinuxLog>(log));
    }

    // Milliseconds of SHA-256 over every listed file's bytes, read beforehand (the hashing alone).
    double hashMs() {
        std::vector<std::vector<std::uint8_t>> all;
        for (const auto& name : store->listFiles())
            all.push_back(store->read(name));
        const auto start = std::chrono::steady_clock::now();
        for (const auto& bytes : all)
            benchmark::DoNotOptimize(orv::platform::hash::Sha256::hex(bytes));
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

// The plain way to read a whole file: open, fstat, one read of its size, close.
std::vector<std::uint8_t> readPlainly(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    std::vector<std::uint8_t> bytes;
    if (fd >= 0 && ::fstat(fd, &status) == 0) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        const ssize_t got = ::read(fd, bytes.data(), bytes.size());
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A launch with the catalog unchanged at 2,000 and 20,000 imported files, in CPU time of the whole process (every
// thread), against its floor: the same process reading (open, fstat, read, close) and hashing (SHA-256) every
// file the library lists, one after another. Argument 2 is 0 for a launch that finds the stored content
// version equal, 1 for the first launch after an update (the version differs, so every file is read and hashed
// and the fingerprint found equal). The counters give the ratio and the file system's calls per imported file
// that one launch makes.
void BM_LibraryLaunchUnchangedOverReadAndHash(benchmark::State& state) {
    const auto imported = static_cast<int>(state.range(0));
    const bool afterUpdate = state.range(1) == 1;
    Library library(false, imported);
    auto refresher = library.refresher();
    refresher->refresh();
    std::vector<fs::path> paths;
    for (const auto& name : library.store->listFiles()) {
        const fs::path inFolder = library.dir / "imported-music" / name;
        paths.push_back(fs::exists(inFolder) ? inFolder : fs::path(ORV_SOURCE_DIR) / "assets" / "nsf" / name);
    }

    double launchCpu = 0, floorCpu = 0;
    long lists = 0, metadatas = 0, reads = 0;
    for (auto _ : state) {
        if (afterUpdate)
            library.database->catalogDao().deleteMeta(
                std::string(orv::core::catalogdata::CatalogSeeder::CONTENT_VERSION_KEY));
        library.files->reset();
        const double t0 = cpuSeconds();
        refresher->refresh();
        const double t1 = cpuSeconds();
        lists += library.files->lists;
        metadatas += library.files->metadatas;
        reads += library.files->reads;
        for (const auto& path : paths)
            benchmark::DoNotOptimize(orv::platform::hash::Sha256::hex(readPlainly(path)));
        const double t2 = cpuSeconds();
        launchCpu += t1 - t0;
        floorCpu += t2 - t1;
    }
    const auto launches = static_cast<double>(state.iterations());
    state.counters["files"] = imported;
    state.counters["launch_cpu_ms"] = launchCpu * 1000 / launches;
    state.counters["read_hash_cpu_ms"] = floorCpu * 1000 / launches;
    state.counters["cpu_ratio"] = launchCpu / floorCpu;
    state.counters["lists"] = static_cast<double>(lists) / launches;
    state.counters["metadata_per_file"] = static_cast<double>(metadatas) / launches / imported;
    state.counters["reads_per_file"] = static_cast<double>(reads) / launches / imported;
}
BENCHMARK(BM_LibraryLaunchUnchangedOverReadAndHash)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Args({2'000, 0})
    ->Args({20'000, 0})
    ->Args({2'000, 1})
    ->Args({20'000, 1});

// This process's resident memory (VmRSS) or its peak (VmHWM), in MiB.
double residentMiB(bool peak) {
    return orv::bench::statusMiB(getpid(), peak ? "VmHWM" : "VmRSS");
}

// One NSF added to a library of 45,000 imported ones, and the program's own refresh after it (the library store
// over the real adapters, the decoders probing in their helper process as the program runs them, a catalog.db that
// the refresh before built). Counters: `cpu_ms` the processor time of the refresh, of this process and of the
// decoder helpers; `peak_mb` the peak resident memory of this process during it (VmHWM, started again before it);
// `after_mb` what it holds once the refresh is done.
void BM_AddOneFileToBigLibrary(benchmark::State& state) {
    const auto imported = static_cast<int>(state.range(0));
    Library library(true, imported);
    auto refresher = library.refresher();
    refresher->refresh();
    int next = imported;
    double cpuMs = 0, peakMb = 0, afterMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        library.add(next++);
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::int64_t cpuBefore = orv::bench::withChildrenCpuNs(getpid());
        state.ResumeTiming();
        refresher->refresh();
        state.PauseTiming();
        cpuMs += static_cast<double>(orv::bench::withChildrenCpuNs(getpid()) - cpuBefore) / 1e6;
        peakMb = std::max(peakMb, residentMiB(true));
        afterMb = std::max(afterMb, residentMiB(false));
        state.ResumeTiming();
    }
    if (library.log.str().find("Catalog seeded: ") == std::string::npos)
        state.SkipWithError("the refresh did not rebuild the catalog");
    state.counters["files"] = imported;
    state.counters["cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    state.counters["peak_mb"] = peakMb;
    state.counters["after_mb"] = afterMb;
}
BENCHMARK(BM_AddOneFileToBigLibrary)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(45'000);

}  // namespace
