#include "core/addons/AddOnDownloader.hpp"
#include "core/addons/AddOnsHttpClient.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "testing/TempDir.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"

namespace {

using orv::testing::http::LoopbackHttpsServer;

constexpr std::int64_t PACK_BYTES = 256ll * 1024 * 1024;

// One loopback HTTPS server holding a 256 MiB pack for the whole program.
struct PackServer {
    LoopbackHttpsServer server;
    orv::testing::TempDir dir{"orveltide-downloadbench"};

    PackServer() {
        // Pseudo-random words, so no layer on the way can shorten the body.
        std::string pack(static_cast<std::size_t>(PACK_BYTES), '\0');
        std::uint64_t seed = 11;
        for (std::size_t at = 0; at < pack.size(); at += sizeof(seed)) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            std::memcpy(pack.data() + at, &seed, sizeof(seed));
        }
        server.reply("/pack", {.body = std::move(pack)});
    }
};

PackServer& packServer() {
    static PackServer server;
    return server;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The partial download as a file kept open, the way a bare transfer writes it.
class FileTarget final : public orv::core::addons::DownloadTarget {
  public:
    explicit FileTarget(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "wb")) {}

    void append(std::span<const std::uint8_t> bytes) override {
        std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
        size_ += static_cast<std::int64_t>(bytes.size());
    }
    void clear() override {}
    std::int64_t size() override { return size_; }

  private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::int64_t size_ = 0;
};

// The whole pack through AddOnDownloader::download into a file.
void BM_AddOnDownload(benchmark::State& state) {
    PackServer& pack = packServer();
    const orv::core::addons::AddOnDownloader downloader(
        orv::core::addons::addOnsHttpClient(30'000, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()}));
    const orv::core::addons::AddOnIndexEntry entry{"bench", "1", pack.server.url("/pack"), PACK_BYTES, "", 1, 0};
    for (auto _ : state) {
        FileTarget target(pack.dir / "download.part");
        downloader.download(entry, target, [](std::int64_t) {}, {});
        if (target.size() != PACK_BYTES)
            state.SkipWithError("wrong size");
    }
    state.SetBytesProcessed(state.iterations() * PACK_BYTES);
}
BENCHMARK(BM_AddOnDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

// The same body by a bare libcurl transfer (one easy handle, the same TLS checks) into a file.
void BM_BareCurlDownload(benchmark::State& state) {
    PackServer& pack = packServer();
    const std::string url = pack.server.url("/pack");
    const std::string& authority = LoopbackHttpsServer::authorityPem();
    for (auto _ : state) {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen((pack.dir / "bare.part").c_str(), "wb"));
        CURL* curl = curl_easy_init();
        curl_blob blob{const_cast<char*>(authority.data()), authority.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file.get());
        const CURLcode result = curl_easy_perform(curl);
        curl_off_t received = 0;
        curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_cleanup(curl);
        if (result != CURLE_OK || received != PACK_BYTES)
            state.SkipWithError("the bare transfer failed");
    }
    state.SetBytesProcessed(state.iterations() * PACK_BYTES);
}
BENCHMARK(BM_BareCurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
