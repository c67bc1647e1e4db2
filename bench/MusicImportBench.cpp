// Importing one picked NSF file into an imported-music folder that holds 2,000 files already, against the
// SHA-256 of those 2,000 files read from the folder (the part of an import that knowing what is there needs).
// BM_ImportBigFolder: one picked folder of 45,000 NSF files and 5,000 that are not usable (and one a tenth of that,
// for quick runs), through the program's own importer, decoder helpers and catalog (see its note), with or without the
// window's games library collecting the catalog meanwhile, or started from the open settings screen.
// BM_ImportSyncs: how often an import waits for the disk, per file stored.
// BM_ImportBigArchives: 16 picked zip packs of 20 to 30 MiB of real music files, how often each is read and the
// peak resident memory of the import.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/SettingsRouteScene.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "feature/library/LibraryViewModel.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxBundledMusic.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/LinuxLog.hpp"
#include "linux/LinuxMusicFolder.hpp"
#include "linux/MusicFolderWalk.hpp"
#include "linux/PickedFile.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/files/tests/ForwardingFileSystem.hpp"
#include "platform/files/tests/ReadCountingFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "services/library/CatalogRefresher.hpp"
#include "services/library/DecoderProbe.hpp"
#include "services/library/LibrarySoundtrackStore.hpp"
#include "services/library/MusicImporter.hpp"
#include "services/library/RememberedProbes.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/ZipFixture.hpp"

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

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder of `valid` distinct NSF files (three songs each) and `bad` files with an importable name that do not
// play: a third random bytes, a third an NSF header cut short, a third an NSF whose header promises no song.
void makePickedFolder(const fs::path& folder, int valid, int bad) {
    fs::create_directories(folder);
    for (int i = 0; i < valid; ++i)
        writeFile(folder / ("tune " + std::to_string(i) + ".nsf"),
                  orv::shared::music::makeNsf(
                      {.frequencyHz = 110.0 + i % 4'000, .songCount = 3, .title = "Tune " + std::to_string(i)}));
    std::uint32_t seed = 1;
    for (int i = 0; i < bad; ++i) {
        std::vector<std::uint8_t> bytes;
        if (i % 3 == 0) {
            bytes.resize(4'096);
            for (auto& byte : bytes) {
                seed = seed * 1'664'525u + 1'013'904'223u;
                byte = static_cast<std::uint8_t>(seed >> 24);
            }
        } else {
            bytes = orv::shared::music::makeNsf({.title = "Broken " + std::to_string(i)});
            if (i % 3 == 1)
                bytes.resize(60);
            else
                bytes[6] = 0;
        }
        writeFile(folder / ("broken " + std::to_string(i) + ".nsf"), bytes);
    }
}

// Seconds of wall time of a shell command; negative when it fails.
double commandSeconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A field of this process's /proc status given in kB ("VmRSS", "VmHWM"), in MiB.
double statusMiB(std::string_view field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    return 0;
}

// Starts the peak of this process's resident memory (VmHWM) again from what it holds now.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The games the window's games library lists (every section), or none while it loads.
std::size_t listedGames(const orv::feature::library::LibraryState& state) {
    std::size_t games = 0;
    for (const auto& section : state.sections)
        games += section.games.size();
    return state.isLoading ? 0 : games;
}

// The program's library in this process over the real adapters (the bundle's built-in tunes, an imported-music
// folder, a catalog.db, the real decoder helpers behind the inspector that remembers an import's probes, the
// catalog refresher with its later give-back on
// the IO pool, as the program has it), importing one picked folder of 45,000 NSF files and 5,000 unusable ones as
// the folder chooser hands it on: the walk, the importer and the catalog refresh after it. With `library` 1 the
// window's side is there too: the Games tab's view model over the catalog repository, collected on a main
// dispatcher that this thread runs (as the window loop does) while the import runs on a thread of its own, its
// lists built on the program's list workers. With `settings` 1 the import is started from the settings screen
// instead: its route and view model over the importer, composed and drawn on a scene whose main dispatcher this
// thread runs; its Add folder starts the import (on a thread of its own, as the folder chooser's answer does), and
// the import ends once the screen lists every file. Counters: `before_mb` the resident memory before the import,
// `peak_mb` its peak during it (the process's VmHWM, started again before the import), `after_mb` once the import
// and its catalog refresh are done and, with the library (or the settings screen), once it lists every game (file)
// and the refresher's later give-back has run (what stays while the program goes on); `import_s` the import's wall time
// with the catalog's refresh, `told_s` until its outcome is told (the files durable, the catalog not yet rebuilt),
// `cp_sync_s` that of `cp -r` of the same folder and one `sync` (both rough on a loaded machine), and their ratio. The
// picked files are synced before either, so neither writes the other's.
void BM_ImportBigFolder(benchmark::State& state) {
    namespace pc = orv::platform::concurrent;
    const int valid = static_cast<int>(state.range(0));
    const int bad = static_cast<int>(state.range(1));
    const bool library = state.range(2) != 0;
    const bool settings = state.range(3) != 0;
    orv::testing::TempDir home{"orveltide-bench"};
    const fs::path picked = home / "picked";
    makePickedFolder(picked, valid, bad);
    const fs::path copy = home / "copy";
    const double cpSeconds = commandSeconds("sync && cp -r '" + picked.string() + "' '" + copy.string() + "' && sync");
    fs::remove_all(copy);
    ::sync();
    const auto files = std::make_shared<orv::platform::files::PosixFileSystem>();
    const auto folder = std::make_shared<orv::linux::LinuxMusicFolder>(home / "imported-music", files);
    const auto store = std::make_shared<orv::services::library::LibrarySoundtrackStore>(
        std::make_shared<orv::linux::LinuxBundledMusic>(fs::path(ORV_SOURCE_DIR) / "assets", "bench", files), folder,
        std::make_shared<orv::linux::LinuxAddOnStorage>(
            home / "add-ons", home / "add-on-downloads", [] { return std::optional<std::int64_t>(); }, files),
        std::make_shared<orv::linux::LinuxFetchedPictures>(home / "fetched-artwork", files));
    // The program's decoders: each probe goes to one of the decoder helpers (real processes) that it keeps.
    const std::shared_ptr<orv::playback::api::AudioDecoderFactory> decoders =
        std::make_shared<orv::playback::isolated::IsolatedDecoderFactory>(ORV_DECODER_HELPER);
    const auto inspector =
        std::make_shared<orv::services::library::RememberedProbes>(orv::services::library::probeInspector(
            [decoders](std::span<const std::uint8_t> bytes) { return decoders->probe(bytes); }));
    const auto database = orv::core::database::createCatalogDatabase(home / "catalog.db");
    std::ostringstream log;
    const auto refresher = std::make_shared<orv::services::library::CatalogRefresher>(
        std::make_shared<orv::core::catalogdata::CatalogSeeder>(database, store, inspector),
        std::make_shared<orv::linux::LinuxLog>(log), pc::Dispatchers::io());
    refresher->refresh();
    orv::services::library::MusicImporter importer{{folder, [store] { return store->bundledNames(); },
                                                    [](const std::string&) { return false; }, inspector,
                                                    [refresher](std::stop_token stop) { refresher->refresh(stop); },
                                                    [](const std::string&) {}, nullptr, inspector}};

    // The window's side: its main dispatcher, sleeping between posts as the window loop does.
    orv::testing::PostSignal posts;
    const auto main = std::make_shared<pc::MainDispatcher>(std::make_shared<pc::SystemClock>(), posts.wakeUp());
    pc::MutableStateFlow<std::string> language{std::string("en")};
    std::optional<orv::ui::lifecycle::ViewModelStore> models;
    std::shared_ptr<orv::feature::library::LibraryViewModel> games;
    std::optional<pc::Subscription> collecting;
    std::size_t listed = 0;
    const auto pumpUntil = [&](auto done) {
        while (!done()) {
            const std::uint64_t seen = posts.posts();
            main->runPending();
            if (done())
                return;
            posts.waitPast(seen, std::chrono::milliseconds(20));
        }
    };
    if (library) {
        models.emplace(main);
        const auto catalog =
            orv::core::catalogdata::createCatalogRepository(database, language, pc::Dispatchers::background());
        games = models->getOrCreate<orv::feature::library::LibraryViewModel>("", [&] {
            return std::make_shared<orv::feature::library::LibraryViewModel>(
                catalog,
                std::make_shared<orv::core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
                std::make_shared<orv::core::userdata::UnsavedPlaylistRepository>(), std::nullopt,
                pc::Dispatchers::background(), pc::Dispatchers::io());
        });
        collecting.emplace(games->state().collect(
            main, [&listed](const orv::feature::library::LibraryState& s) { listed = listedGames(s); }));
        pumpUntil([&] { return listed > 0; });
    }
    const std::size_t bundled = listed;
    std::atomic<bool> imported{false};
    orv::core::userdata::ImportOutcome outcome{};
    std::optional<std::thread> importing;
    const auto startImport = [&] {
        importing.emplace([&] {
            outcome =
                importer.import([&](std::stop_token stop) { return orv::linux::walkMusicFolder(files, picked, stop); });
            imported = true;
            main->post([] {});
        });
    };
    std::optional<orv::bench::SettingsRouteScene> screen;
    if (settings) {
        screen.emplace(
            std::shared_ptr<orv::core::userdata::ImportedMusicRepository>(std::shared_ptr<void>(), &importer),
            startImport);
        screen->open();
        if (!screen->pumpUntil([&] { return screen->model()->state().value().importedFiles.empty(); })) {
            state.SkipWithError("Settings did not open");
            return;
        }
    }
    const auto screenLists = [&](std::size_t count) {
        return screen->model()->state().value().importedFiles.size() == count;
    };
    for (auto _ : state) {
        state.counters["before_mb"] = statusMiB("VmRSS");
        resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        imported = false;
        // The moment the outcome is told ("Added: ..."), on the main dispatcher as the settings screen hears it;
        // the files are durable by then, the catalog takes them after.
        std::optional<double> toldSeconds;
        const pc::Subscription telling = importer.lastOutcome().collect(
            settings ? screen->main() : main, [&](const std::optional<orv::core::userdata::ImportOutcome>& told) {
                if (told && !toldSeconds)
                    toldSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
        if (settings) {
            screen->model()->onIntent(orv::feature::settings::intent::AddMusicFolder{});
            if (!screen->pumpUntil([&] { return imported.load() && screenLists(static_cast<std::size_t>(valid)); }))
                state.SkipWithError("Settings never listed the imported files");
        } else {
            startImport();
            pumpUntil([&] { return imported.load(); });
        }
        if (importing)
            importing->join();
        importing.reset();
        state.counters["import_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["told_s"] = toldSeconds.value_or(0);
        if (library || settings) {
            if (library)
                pumpUntil([&] { return listed >= bundled + static_cast<std::size_t>(valid); });
            const auto settled =
                std::chrono::steady_clock::now() +
                std::chrono::milliseconds(orv::services::library::CatalogRefresher::SETTLED_MS + 1'000);
            const auto quiet = [&] { return std::chrono::steady_clock::now() >= settled; };
            if (settings)
                (void)screen->pumpUntil(quiet);
            else
                pumpUntil(quiet);
        }
        state.counters["peak_mb"] = statusMiB("VmHWM");
        state.counters["after_mb"] = statusMiB("VmRSS");
        if (outcome.added != valid || outcome.rejected != bad)
            state.SkipWithError(
                ("added " + std::to_string(outcome.added) + ", not usable " + std::to_string(outcome.rejected))
                    .c_str());
    }
    screen.reset();
    if (library) {
        state.counters["listed"] = static_cast<double>(listed);
        collecting.reset();
        models->clear();
        main->runPending();
    }
    state.counters["cp_sync_s"] = cpSeconds;
    state.counters["import_vs_cp_sync"] = state.counters["import_s"] / cpSeconds;
    state.counters["told_vs_cp_sync"] = state.counters["told_s"] / cpSeconds;
    state.counters["load1"] = [] {
        double load = 0;
        std::ifstream("/proc/loadavg") >> load;
        return load;
    }();
}
BENCHMARK(BM_ImportBigFolder)
    ->ArgNames({"valid", "bad", "library", "settings"})
    ->Args({4'500, 500, 0, 0})
    ->Args({45'000, 5'000, 0, 0})
    ->Args({45'000, 5'000, 1, 0})
    ->Args({45'000, 5'000, 0, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The system's file system, counting the calls that wait for the disk: a synced write, a rename made durable, a
// sync of the whole volume.
class SyncCounting final : public orv::platform::files::testing::ForwardingFileSystem {
  public:
    std::atomic<long> syncs{0};

    void writeNew(const fs::path& file, std::span<const std::uint8_t> bytes,
                  orv::platform::files::WriteSync sync) override {
        if (sync == orv::platform::files::WriteSync::FSYNC)
            ++syncs;
        ForwardingFileSystem::writeNew(file, bytes, sync);
    }
    void atomicMove(const fs::path& source, const fs::path& target) override {
        ++syncs;
        ForwardingFileSystem::atomicMove(source, target);
    }
    void syncVolume(const fs::path& path) override {
        ++syncs;
        ForwardingFileSystem::syncVolume(path);
    }
};

// An import of `files` picked NSF files into an empty folder with the real decoders: the counter `syncs_per_file`
// is how often it waited for the disk per file stored (independent of the machine's load).
void BM_ImportSyncs(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    orv::testing::TempDir dir;
    makePickedFolder(dir / "picked", count, 0);
    const auto files = std::make_shared<SyncCounting>();
    const auto decoders = std::make_shared<orv::playback::decoders::GmeDecoderFactory>();
    long syncs = 0;
    int round = 0;
    for (auto _ : state) {
        auto folder =
            std::make_shared<orv::linux::LinuxMusicFolder>(dir / ("imported " + std::to_string(round++)), files);
        orv::services::library::MusicImporter importer{
            {folder, [] { return std::set<std::string>{}; }, [](const std::string&) { return false; },
             orv::services::library::probeInspector(
                 [d = decoders](std::span<const std::uint8_t> b) { return d->probe(b); }),
             [](std::stop_token) {}, [](const std::string&) {}, nullptr}};
        files->syncs = 0;
        const auto outcome = importer.import(
            [&](std::stop_token stop) { return orv::linux::walkMusicFolder(files, dir / "picked", stop); });
        syncs = files->syncs;
        if (outcome.added != count)
            state.SkipWithError("not every file was imported");
    }
    state.counters["syncs_per_file"] = static_cast<double>(syncs) / count;
}
BENCHMARK(BM_ImportSyncs)->Arg(1'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The real music files among the fixtures (KSS, VGM and NSF rips and probes), with their names.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> realMusic() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> found;
    std::vector<fs::path> paths;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(ORV_SOURCE_DIR) / "machines/fixtures/real-music")) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".kss" || ext == ".vgm" || ext == ".nsf"))
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    orv::platform::files::PosixFileSystem files;
    for (const auto& path : paths)
        found.emplace_back(path.filename().string(), files.read(path, std::uint64_t{1} << 20));
    return found;
}

// `count` zip packs in `folder`, pack k (deflated, as zip tools write them) of 20 MiB + k * 10 MiB / (count - 1)
// of the real music files again and again, each round in a folder of its own ("disc 3/pently.nsf").
void makePacks(const fs::path& folder, int count) {
    fs::create_directories(folder);
    const auto music = realMusic();
    std::vector<std::vector<std::uint8_t>> deflated;
    for (const auto& file : music)
        deflated.push_back(orv::testing::rawDeflate(file.second));
    for (int k = 0; k < count; ++k) {
        const std::uint64_t target = (std::uint64_t{20} << 20) + (std::uint64_t{10} << 20) * k / std::max(1, count - 1);
        orv::testing::FixtureZip zip;
        std::uint64_t size = 0;
        for (int round = 1; size < target; ++round) {
            for (std::size_t i = 0; i < music.size(); ++i) {
                orv::testing::FixtureEntry entry{.name = "disc " + std::to_string(round) + "/" + music[i].first,
                                                 .data = music[i].second,
                                                 .payload = deflated[i]};
                // A local header, a central one and the name in each.
                size += deflated[i].size() + 76 + 2 * entry.name.size();
                zip.entries.push_back(std::move(entry));
            }
        }
        writeFile(folder / ("pack " + std::to_string(k + 1) + ".zip"), zip.bytes());
    }
}

// One picked folder of 16 zip packs of 20 to 30 MiB (about 6,000 real music files each, the same ten again and
// again) imported as the folder chooser hands it on, through the importer, the imported-music folder and the decoder
// helpers the program uses (the catalog's refresh after it left out). Counters: `reads_per_file` how often each pack
// was read whole through the file system, on average; `peak_mb` the peak resident memory of this process during the
// import (VmHWM, started again before it), `before_mb` what it held before; `pack_mb` the packs' bytes together.
void BM_ImportBigArchives(benchmark::State& state) {
    constexpr int PACKS = 16;
    orv::testing::TempDir home{"orveltide-bench"};
    const fs::path picked = home / "picked";
    makePacks(picked, PACKS);
    std::uintmax_t packBytes = 0;
    for (const auto& entry : fs::directory_iterator(picked))
        packBytes += entry.file_size();
    const auto files = std::make_shared<orv::platform::files::testing::ReadCountingFileSystem>();
    const std::shared_ptr<orv::playback::api::AudioDecoderFactory> decoders =
        std::make_shared<orv::playback::isolated::IsolatedDecoderFactory>(ORV_DECODER_HELPER);
    int round = 0;
    for (auto _ : state) {
        const auto folder =
            std::make_shared<orv::linux::LinuxMusicFolder>(home / ("imported " + std::to_string(round++)), files);
        orv::services::library::MusicImporter importer{
            {folder, [] { return std::set<std::string>{}; }, [](const std::string&) { return false; },
             orv::services::library::probeInspector(
                 [decoders](std::span<const std::uint8_t> bytes) { return decoders->probe(bytes); }),
             [](std::stop_token) {}, [](const std::string&) {}, nullptr}};
        // What making the packs freed goes back to the system, so that the import's peak counts what it holds.
        ::malloc_trim(0);
        state.counters["before_mb"] = statusMiB("VmRSS");
        resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        const auto outcome =
            importer.import([&](std::stop_token stop) { return orv::linux::walkMusicFolder(files, picked, stop); });
        state.counters["import_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["peak_mb"] = statusMiB("VmHWM");
        state.counters["added"] = outcome.added;
        state.counters["already_there"] = outcome.alreadyThere;
        state.counters["not_usable"] = outcome.rejected;
        if (outcome.added == 0)
            state.SkipWithError("nothing was imported");
    }
    int reads = 0;
    for (int k = 1; k <= PACKS; ++k)
        reads += files->readsOf(picked / ("pack " + std::to_string(k) + ".zip"));
    state.counters["reads_per_file"] =
        static_cast<double>(reads) / (PACKS * std::max<std::int64_t>(1, state.iterations()));
    state.counters["pack_mb"] = static_cast<double>(packBytes) / (1 << 20);
}
BENCHMARK(BM_ImportBigArchives)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
