#include <benchmark/benchmark.h>

#include <memory>

#include "core/catalog/tests/FakeSoundtrackStore.hpp"
#include "core/catalogdata/CatalogRebuild.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "platform/hash/Sha256.hpp"
#include "testing/TempDir.hpp"

namespace {

namespace cat = orv::core::catalog;
namespace data = orv::core::catalogdata;

constexpr int FILES = 10'000;
constexpr std::size_t FILE_BYTES = 4096;

// 10,000 distinct 4 KB files (every one an unlisted game of 3 songs) through the in-memory store and inspector.
std::shared_ptr<cat::testing::FakeSoundtrackStore> syntheticStore() {
    auto store = std::make_shared<cat::testing::FakeSoundtrackStore>();
    for (int i = 0; i < FILES; ++i) {
        std::vector<std::uint8_t> bytes(FILE_BYTES, static_cast<std::uint8_t>(i));
        const std::string tag = "file " + std::to_string(i);
        std::copy(tag.begin(), tag.end(), bytes.begin());
        store->put("f" + std::to_string(i) + ".nsf", std::move(bytes));
    }
    return store;
}

std::shared_ptr<cat::testing::FakeInspector> syntheticInspector() {
    auto inspector = std::make_shared<cat::testing::FakeInspector>();
    inspector->fallback =
        cat::InspectedSoundtrack{"Game", "Composer", std::nullopt, {{"a", 1000, 0}, {"b", 2000, 0}, {"c", 3000, 0}}};
    return inspector;
}

// Scan plus rebuild (build the contents, one replacement transaction, the meta writes) of 10,000 files.
void BM_CatalogRebuild10k(benchmark::State& state) {
    auto store = syntheticStore();
    auto inspector = syntheticInspector();
    orv::testing::TempDir dir;
    auto database = orv::core::database::createCatalogDatabase(dir / "catalog.db");
    for (auto _ : state) {
        const auto files = cat::MusicFileScan::scanFiles(*store, *inspector);
        auto result = data::CatalogRebuild::rebuild(database->catalogDao(), *store, files, {}, "fp", "v");
        benchmark::DoNotOptimize(result);
    }
    state.counters["files"] = FILES;
}
BENCHMARK(BM_CatalogRebuild10k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The common launch after an update: the version changed, no input did, so the run reads and hashes every
// file, finds the stored fingerprint equal and only records the new version.
void BM_SeedUnchangedFingerprint10k(benchmark::State& state) {
    auto store = syntheticStore();
    auto inspector = syntheticInspector();
    orv::testing::TempDir dir;
    auto database = orv::core::database::createCatalogDatabase(dir / "catalog.db");
    data::CatalogSeeder seeder(database, store, inspector);
    seeder.seedIfNeeded();
    int version = 0;
    for (auto _ : state) {
        store->version = "v" + std::to_string(++version);
        auto result = seeder.seedIfNeeded();
        if (result.seeded)
            state.SkipWithError("rebuilt although nothing changed");
    }
}
BENCHMARK(BM_SeedUnchangedFingerprint10k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of the launch above: SHA-256 of the same 40 MB on one thread.
void BM_Sha256Of10kFiles(benchmark::State& state) {
    auto store = syntheticStore();
    for (auto _ : state) {
        for (const auto& [name, bytes] : store->files)
            benchmark::DoNotOptimize(orv::platform::hash::Sha256::hex(bytes));
    }
}
BENCHMARK(BM_Sha256Of10kFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
