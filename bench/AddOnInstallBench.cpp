#include "core/addons/AddOnsHttpClient.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "services/addons/AddOnInstaller.hpp"
#include "services/addons/InstallPipeline.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "testing/RunProgram.hpp"
#include "testing/TempDir.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"

namespace {

namespace concurrent = orv::platform::concurrent;
namespace fs = std::filesystem;
using orv::testing::http::LoopbackHttpsServer;

constexpr int VGM_FILES = 500;
constexpr std::size_t VGM_BYTES = 200 * 1024;
const std::string ID = "mega-drive";

class NullLog final : public orv::core::catalog::CatalogLog {
  public:
    void error(std::string_view, const std::exception&) override {}
    void info(std::string_view) override {}
    void warn(std::string_view) override {}
};

// A tar.xz pack of 500 VGM files of 200 KiB (about 100 MB unpacked), listed in its checksums.json, made by the tar
// and xz tools once, and served from the loopback server.
struct Pack {
    orv::testing::TempDir dir{"orveltide-installbench"};
    fs::path xz = dir / "pack.tar.xz";
    std::string bytes;
    LoopbackHttpsServer server;

    Pack() {
        const fs::path content = dir / "content";
        fs::create_directories(content / "nsf");
        std::ofstream(content / "addon.json") << R"({"id":")" << ID << R"(","format":4,"version":"1"})";
        std::string checksums = "{";
        std::uint32_t seed = 5;
        for (int i = 0; i < VGM_FILES; ++i) {
            // A chip log: a header, then register writes of a few repeating patterns with random values.
            std::string vgm = "Vgm ";
            while (vgm.size() < VGM_BYTES) {
                seed = seed * 1103515245u + 12345u;
                vgm.push_back(static_cast<char>(0x52 + (seed >> 28) % 3));
                vgm.push_back(static_cast<char>((seed >> 8) % 48));
                vgm.push_back(static_cast<char>(seed >> 16));
                vgm.push_back(static_cast<char>(0x61 + (seed >> 24) % 2));
            }
            vgm.resize(VGM_BYTES);
            const std::string name = std::to_string(1000 + i);
            std::ofstream(content / "nsf" / (name + ".vgm"), std::ios::binary) << vgm;
            checksums += (i == 0 ? "\"" : ",\"") + name + R"(.vgz":")" + std::string(64, 'a') + "\"";
        }
        std::ofstream(content / "checksums.json") << checksums << "}";
        if (orv::testing::runProgram({"tar", "-cf", (dir / "pack.tar").string(), "-C", content.string(), "addon.json",
                                      "checksums.json", "nsf"}) != 0 ||
            orv::testing::runProgram({"xz", "-6", "-T4", "--", (dir / "pack.tar").string()}) != 0)
            throw std::runtime_error("the benchmark pack could not be made");
        std::ifstream in(xz, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        server.reply("/pack.tar.xz", {.body = bytes});
        server.reply("/addons.json",
                     {.body = R"({"format":1,"addons":[{"id":")" + ID + R"(","version":"1","url":")" +
                              server.url("/pack.tar.xz") + R"(","bytes":)" + std::to_string(bytes.size()) +
                              R"(,"sha256":")" + orv::platform::hash::Sha256::hex(bytes) + R"("}]})"});
    }
};

Pack& pack() {
    static Pack made;
    return made;
}

// Index, download, verification, unpacking with the VGM files gzipped, into a fresh pack folder each time.
void BM_AddOnInstallTarXz(benchmark::State& state) {
    Pack& source = pack();
    auto io = std::make_shared<concurrent::ThreadPool>("io", "orv-io", 2);
    for (auto _ : state) {
        state.PauseTiming();
        orv::testing::TempDir folder{"orveltide-installbench-packs"};
        auto main = concurrent::MainDispatcher::forTests();
        auto scope = std::make_unique<concurrent::Scope>("bench", main);
        auto installer =
            std::make_unique<orv::services::addons::AddOnInstaller>(orv::services::addons::AddOnInstaller::Given{
                .storage = std::make_shared<orv::linux::LinuxAddOnStorage>(
                    folder / "add-ons", folder / "downloads", [] { return std::optional<std::int64_t>(); },
                    std::make_shared<orv::platform::files::PosixFileSystem>()),
                .downloader = std::make_shared<orv::core::addons::AddOnDownloader>(orv::core::addons::addOnsHttpClient(
                    30'000, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()})),
                .indexUrl = source.server.url("/addons.json"),
                .refreshCatalog = [](std::stop_token) {},
                .appScope = scope.get(),
                .log = std::make_shared<NullLog>(),
                .knownPacks = {{ID, "Mega Drive"}},
                .gzip = orv::core::archive::platformGzip,
                .background = concurrent::Dispatchers::background(),
                .playerCallback = [](const std::string&, std::stop_token) {},
                .io = main,
            });
        main->runUntilIdle();
        state.ResumeTiming();
        installer->install(ID);
        main->runUntilIdle();
        state.PauseTiming();
        if (installer->states().value()[0].status != orv::core::addons::AddOnStatus::INSTALLED)
            state.SkipWithError("the pack was not installed");
        scope.reset();
        main->runUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddOnInstallTarXz)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work by the tools: xz -d piped into tar -x, then gzip -6 of every VGM file.
void BM_XzTarGzipTools(benchmark::State& state) {
    Pack& source = pack();
    for (auto _ : state) {
        state.PauseTiming();
        orv::testing::TempDir folder{"orveltide-installbench-tools"};
        state.ResumeTiming();
        const std::string script = "xz -dc '" + source.xz.string() + "' | tar -x -C '" + folder.path().string() +
                                   "' && gzip -6 '" + folder.path().string() + "'/nsf/*.vgm";
        if (orv::testing::runProgram({"sh", "-c", script}) != 0)
            state.SkipWithError("the tools failed");
    }
}
BENCHMARK(BM_XzTarGzipTools)->Unit(benchmark::kMillisecond)->UseRealTime();

// verify over the download in pack storage, against a plain SHA-256 of the same file read in the same parts.
struct Download {
    orv::testing::TempDir folder{"orveltide-verifybench"};
    std::shared_ptr<orv::linux::LinuxAddOnStorage> storage = std::make_shared<orv::linux::LinuxAddOnStorage>(
        folder / "add-ons", folder / "downloads", [] { return std::optional<std::int64_t>(); },
        std::make_shared<orv::platform::files::PosixFileSystem>());
    orv::core::addons::AddOnIndexEntry entry;

    Download() {
        const std::string& bytes = pack().bytes;
        storage->appendDownload(ID, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        entry = {.id = ID,
                 .bytes = static_cast<std::int64_t>(bytes.size()),
                 .sha256 = orv::platform::hash::Sha256::hex(bytes)};
    }
};

void BM_VerifyDownload(benchmark::State& state) {
    static Download download;
    orv::core::addons::AddOnDownloader downloader(nullptr);
    NullLog log;
    orv::services::addons::AddOnStates states;
    std::string url;
    std::function<void(std::stop_token)> refresh;
    orv::services::addons::PackUnpacker unpacker(*download.storage, orv::core::archive::platformGzip, nullptr);
    orv::services::addons::InstallPipeline pipeline(
        {*download.storage, downloader, url, refresh, log, states, unpacker});
    for (auto _ : state) {
        orv::services::addons::InstallProgress progress(states, ID);
        pipeline.verify(download.entry, progress, {});
    }
    state.SetBytesProcessed(state.iterations() * download.entry.bytes);
}
BENCHMARK(BM_VerifyDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSha256OfTheDownload(benchmark::State& state) {
    static Download download;
    const fs::path file = download.folder / "downloads" / (ID + ".part");
    std::vector<char> part(1024 * 1024);
    for (auto _ : state) {
        const auto hasher = orv::platform::hash::platformSha256Hasher();
        std::ifstream in(file, std::ios::binary);
        while (in.read(part.data(), static_cast<std::streamsize>(part.size())) || in.gcount() > 0) {
            hasher->update({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()}, 0,
                           static_cast<std::int32_t>(in.gcount()));
        }
        benchmark::DoNotOptimize(hasher->hex());
    }
    state.SetBytesProcessed(state.iterations() * download.entry.bytes);
}
BENCHMARK(BM_PlainSha256OfTheDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
