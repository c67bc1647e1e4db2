// Round trips through files that the xz tool makes while the test runs: whatever the tool's encoder chooses
// (literals, matches, repeats, chunk sizes, several blocks, sizes in block headers) must come back byte for byte.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/archive/PackFormatException.hpp"
#include "core/archive/XzReader.hpp"
#include "core/archive/tests/XzSampleText.hpp"
#include "testing/RunProgram.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::archive {
namespace {

using orv::testing::runProgram;
using orv::testing::TempDir;
using testing::sampleText;

constexpr int32_t LIMIT = 64 * 1024 * 1024;

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> randomBytes(size_t size) {
    std::mt19937 generator(20260101);
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(generator());
    }
    return out;
}

// A 251-byte period: long matches at one distance, the shape of repeated sample data.
std::vector<uint8_t> repeatedPattern(size_t size) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<uint8_t>((i % 251) * 7 + 3);
    }
    return out;
}

// `data` compressed by the xz tool with `options`, through a file in `dir`.
std::vector<uint8_t> xzOf(const TempDir& dir, const std::vector<uint8_t>& data, std::vector<std::string> options) {
    static int counter = 0;
    const std::filesystem::path input = dir / ("input" + std::to_string(++counter));
    writeFile(input, data);
    std::vector<std::string> arguments{"xz", "--keep", "--force", "--quiet"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--", input.string()});
    EXPECT_EQ(runProgram(arguments), 0);
    return readFile(input.string() + ".xz");
}

// The xz tool's own verdict on `bytes`: true when `xz --test` accepts them.
bool xzToolAccepts(const TempDir& dir, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path file = dir / "verdict.xz";
    writeFile(file, bytes);
    return runProgram({"xz", "--test", "--quiet", "--quiet", "--", file.string()}) == 0;
}

// The source hands out `bytes` in pieces of `pieceSize`, then the empty piece.
XzReader::Source sourceOf(std::vector<uint8_t> bytes, size_t pieceSize) {
    auto state = std::make_shared<std::pair<std::vector<uint8_t>, size_t>>(std::move(bytes), 0);
    return [state, pieceSize] {
        auto& [all, at] = *state;
        const size_t n = std::min(pieceSize, all.size() - at);
        std::vector<uint8_t> piece(all.begin() + static_cast<std::ptrdiff_t>(at),
                                   all.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        return piece;
    };
}

std::vector<uint8_t> decode(std::vector<uint8_t> bytes, size_t pieceSize = 65536, int32_t limit = LIMIT) {
    XzReader reader(sourceOf(std::move(bytes), pieceSize), limit);
    std::vector<uint8_t> out;
    while (std::optional<std::vector<uint8_t>> piece = reader.next()) {
        EXPECT_FALSE(piece->empty());
        out.insert(out.end(), piece->begin(), piece->end());
    }
    return out;
}

// The message of the PackFormatException that decoding `bytes` throws.
std::string messageOf(std::vector<uint8_t> bytes, int32_t limit = LIMIT) {
    try {
        decode(std::move(bytes), 65536, limit);
    } catch (const PackFormatException& e) {
        return e.what();
    }
    return "no exception";
}

enum class Kind { NOTHING, TEXT, RANDOM, ZEROS, PATTERN };

std::vector<uint8_t> dataOf(Kind kind) {
    switch (kind) {
        case Kind::NOTHING:
            return {};
        case Kind::TEXT:
            return sampleText(300000);
        case Kind::RANDOM:
            return randomBytes(200000);
        case Kind::ZEROS:
            return std::vector<uint8_t>(1 << 20, 0);
        case Kind::PATTERN:
            return repeatedPattern(400000);
    }
    return {};
}

struct ToolCase {
    const char* label;
    Kind kind;
    std::vector<std::string> options;
    size_t pieceSize = 65536;
};

TEST(XzReaderWithTheXzTool, DecodesWhatTheToolMakes) {
    const std::vector<ToolCase> cases{
        // Data kinds at the default preset.
        {"text", Kind::TEXT, {}},
        {"random bytes", Kind::RANDOM, {}},
        {"zeros", Kind::ZEROS, {}},
        {"repeated pattern", Kind::PATTERN, {}},
        {"no data", Kind::NOTHING, {}},
        // Dictionary sizes: a 64 KiB window is far smaller than the data, so matches wrap around its end.
        {"dictionary 64 KiB", Kind::TEXT, {"--lzma2=preset=6,dict=64KiB"}, 1000},
        {"dictionary 64 KiB, pattern", Kind::PATTERN, {"--lzma2=preset=6,dict=64KiB"}},
        {"dictionary 1 MiB", Kind::TEXT, {"--lzma2=preset=6,dict=1MiB"}},
        {"dictionary 8 MiB", Kind::RANDOM, {"--lzma2=preset=6,dict=8MiB"}},
        // Literal and position bits other than the defaults.
        {"lc 0 lp 4 pb 4", Kind::TEXT, {"--lzma2=preset=6,lc=0,lp=4,pb=4"}},
        {"lc 4 lp 0 pb 0", Kind::PATTERN, {"--lzma2=preset=6,lc=4,lp=0,pb=0"}},
        {"fastest preset", Kind::TEXT, {"-0"}, 13},
        {"extreme preset", Kind::TEXT, {"-6e"}},
        // Check types: none, CRC-32 and CRC-64 verified, SHA-256 read and skipped.
        {"check none", Kind::TEXT, {"--check=none"}},
        {"check crc32", Kind::RANDOM, {"--check=crc32"}},
        {"check crc64", Kind::PATTERN, {"--check=crc64"}},
        {"check sha256", Kind::TEXT, {"--check=sha256"}},
        // Several blocks, and the multithreaded encoder (sizes stated in every block header).
        {"blocks of 32 KiB", Kind::TEXT, {"--block-size=32KiB"}, 5000},
        {"blocks of 100000 bytes, crc32", Kind::RANDOM, {"--block-size=100000", "--check=crc32"}},
        {"two threads", Kind::TEXT, {"-T2"}},
        {"two threads, blocks of 64 KiB", Kind::ZEROS, {"-T2", "--block-size=64KiB"}},
        {"two threads, blocks of 64 KiB, text", Kind::TEXT, {"-T2", "--block-size=64KiB", "--check=sha256"}},
    };
    const TempDir dir("orveltide-xz");
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> data = dataOf(c.kind);
        const std::vector<uint8_t> xz = xzOf(dir, data, c.options);
        ASSERT_FALSE(xz.empty());
        EXPECT_TRUE(decode(xz, c.pieceSize) == data);
    }
}

TEST(XzReaderWithTheXzTool, DamageInAToolFileIsFound) {
    // One flipped bit in the compressed data, the check or the index: never silently different output.
    const TempDir dir("orveltide-xz");
    const std::vector<uint8_t> data = sampleText(100000);
    for (const char* check : {"--check=crc32", "--check=crc64"}) {
        SCOPED_TRACE(check);
        const std::vector<uint8_t> xz = xzOf(dir, data, {check});
        for (const size_t at : {size_t{40}, xz.size() / 2, xz.size() - 40, xz.size() - 20}) {
            SCOPED_TRACE(at);
            std::vector<uint8_t> damaged = xz;
            damaged[at] ^= 0x10;
            EXPECT_NE(messageOf(damaged), "no exception");
        }
    }
}

TEST(XzReaderWithTheXzTool, RefusesTheToolsDictionaryAboveTheLimit) {
    const TempDir dir("orveltide-xz");
    const std::vector<uint8_t> xz = xzOf(dir, sampleText(5000), {"--lzma2=preset=6,dict=8MiB"});
    EXPECT_EQ(messageOf(xz, 4 * 1024 * 1024),
              "Not an xz file this reads: it needs a dictionary of 8 MB, more than the 4 MB allowed");
    EXPECT_EQ(decode(xz, 65536, 8 * 1024 * 1024), sampleText(5000));
}

TEST(XzReaderWithTheXzTool, ConcatenatedStreamsAndTheirPadding) {
    const TempDir dir("orveltide-xz");
    const std::vector<uint8_t> a = sampleText(70000);
    const std::vector<uint8_t> b = randomBytes(30000);
    const std::vector<uint8_t> first = xzOf(dir, a, {"--check=crc32"});
    const std::vector<uint8_t> second = xzOf(dir, b, {"--check=crc64", "--block-size=10000"});
    std::vector<uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());

    const auto joined = [&](size_t between, size_t after) {
        std::vector<uint8_t> out = first;
        out.insert(out.end(), between, 0);
        out.insert(out.end(), second.begin(), second.end());
        out.insert(out.end(), after, 0);
        return out;
    };
    for (const size_t padding : {size_t{0}, size_t{4}, size_t{8}}) {
        SCOPED_TRACE(padding);
        EXPECT_TRUE(decode(joined(padding, padding), 999) == both);
        EXPECT_TRUE(xzToolAccepts(dir, joined(padding, padding)));  // the tool agrees
    }
    for (const size_t padding : {size_t{1}, size_t{2}, size_t{3}}) {
        SCOPED_TRACE(padding);
        EXPECT_EQ(messageOf(joined(padding, 0)),
                  "Not an xz file this reads: a second stream does not start on a whole word");
        EXPECT_EQ(messageOf(joined(0, padding)), "Not an xz file this reads: it does not end on a whole word");
        EXPECT_EQ(messageOf(joined(4, 4 + padding)), "Not an xz file this reads: it does not end on a whole word");
        EXPECT_FALSE(xzToolAccepts(dir, joined(padding, 0)));
        EXPECT_FALSE(xzToolAccepts(dir, joined(0, padding)));
    }
}

}  // namespace
}  // namespace orv::core::archive
