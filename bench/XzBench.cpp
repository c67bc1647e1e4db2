/*
 * Measures how fast one .xz file decodes, with XzReader in this process and with the xz tool as a
 * child process. Both benchmarks take their input from xzFile(), which generates and compresses
 * the data on first use and so needs a runnable xz program. Both count decoded bytes, which makes
 * their rates comparable.
 */
#include "core/archive/XzReader.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "testing/RunProgram.hpp"
#include "testing/TempDir.hpp"

namespace {

using orv::core::archive::XzReader;

// 52,428,800 bytes: the size the generated data is cut to, the total the reader must deliver and
// the basis of both rates.
constexpr size_t DATA_SIZE = 50 * 1024 * 1024;

// About 50 MB shaped like a pack: runs of text, of pseudo-random bytes (already compressed samples) and copies of
// earlier data, compressed once by the xz tool into a temporary folder that lives as long as the program.
struct XzFile {
    orv::testing::TempDir dir{"orveltide-xzbench"};
    // Initialised from `dir`, so it must stay declared after it. The name is the one xz gives its
    // output, the input's name with ".xz" added.
    std::filesystem::path path = dir / "data.xz";
    std::vector<uint8_t> bytes;

    XzFile() {
        static constexpr std::string_view WORDS[] = {"pulse ", "triangle ", "noise ",  "sweep ", "envelope ",
                                                     "bank ",  "vblank ",   "mapper ", "chip ",  "tune\n"};
        std::vector<uint8_t> data;
        data.reserve(DATA_SIZE);
        // A fixed seed gives the same data on every run, so figures from different runs can be
        // compared.
        uint32_t seed = 7;
        // The comma first advances the seed, then returns it without its low 8 bits, which repeat
        // after short periods in a generator that wraps at a power of two.
        const auto random = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        while (data.size() < DATA_SIZE) {
            // Of ten values, 0 to 5 give text, 6 and 7 random bytes, 8 and 9 copies. A run has 512
            // to 8,703 steps; a text step adds a whole word of 5 to 9 bytes, the others one byte.
            const uint32_t kind = random() % 10;
            const size_t run = 512 + random() % 8192;
            for (size_t i = 0; i < run; ++i) {
                if (kind < 6) {
                    const std::string_view word = WORDS[random() % std::size(WORDS)];
                    data.insert(data.end(), word.begin(), word.end());
                } else if (kind < 8 || data.size() < 100000) {
                    data.push_back(static_cast<uint8_t>(random()));
                } else {
                    // Reaches back 1 to 100,000 bytes. The size test above is what keeps the index
                    // from going below zero: with exactly 100,000 bytes held, the farthest step
                    // lands on index 0.
                    const size_t from = data.size() - 1 - random() % 100000;
                    data.push_back(data[from]);
                }
            }
        }
        // The last run can overshoot, and the reader benchmark compares its total with the exact
        // size.
        data.resize(DATA_SIZE);
        const std::filesystem::path raw = dir / "data";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before xz opens the file.
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (orv::testing::runProgram({"xz", "-6", "-T4", "--", raw.string()}) != 0) {
            throw std::runtime_error("xz could not compress the benchmark data");
        }
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

const XzFile& xzFile() {
    static const XzFile file;
    return file;
}

// Our reader over the file held in memory, in 64 KiB pieces as a download's source gives them.
void BM_XzReaderDecode(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = xzFile().bytes;
    for (auto _ : state) {
        // Shared, so the position stays one and the same even if the source function is copied.
        // Each iteration starts again at 0.
        auto at = std::make_shared<size_t>(0);
        XzReader reader(
            [&bytes, at] {
                // The last piece is shorter than the others, and once the bytes are used up the
                // piece is empty.
                const size_t n = std::min<size_t>(65536, bytes.size() - *at);
                std::vector<uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(*at),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(*at + n));
                *at += n;
                return piece;
            },
            64 * 1024 * 1024);
        size_t total = 0;
        while (std::optional<std::vector<uint8_t>> piece = reader.next()) {
            total += piece->size();
        }
        if (total != DATA_SIZE) {
            state.SkipWithError("wrong output size");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DATA_SIZE));
    state.counters["compressed_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_XzReaderDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The xz tool, one thread, decoding the same file to /dev/null (its process start is a few milliseconds of it).
void BM_XzToolDecode(benchmark::State& state) {
    const std::string path = xzFile().path.string();
    for (auto _ : state) {
        if (orv::testing::runProgram({"xz", "-d", "-c", "-T1", "--", path}, "/dev/null") != 0) {
            state.SkipWithError("xz -d failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DATA_SIZE));
}
// Wall time is needed here because the decoding runs in a child process, whose work does not show
// in this thread's CPU time.
BENCHMARK(BM_XzToolDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
