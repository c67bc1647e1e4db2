#include "playback/native/ZeroRuns.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orv::playback::native {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `size` zeros with `value` written over [from, from + length) for each of `spans`.
struct Span {
    std::size_t from;
    std::size_t length;
    std::uint8_t value;
};
Bytes made(std::size_t size, const std::vector<Span>& spans) {
    Bytes bytes(size, 0);
    for (const Span& span : spans) {
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(span.from), span.length, span.value);
    }
    return bytes;
}

TEST(ZeroRunsTest, EveryLayoutComesBackExactlyAndLongRunsAreLeftOut) {
    struct Case {
        std::string name;
        Bytes bytes;
        std::size_t mostSqueezed;
    };
    Bytes noise(5000);
    std::mt19937 random(7);
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>(random() | 1);  // no zero at all
    Bytes sparse(400 * 1024, 0);
    for (std::size_t i = 0; i < sparse.size(); i += 4093)
        sparse[i] = static_cast<std::uint8_t>(i % 251 + 1);
    const std::vector<Case> cases = {
        {"nothing", {}, 0},
        {"one zero", {0}, 9},
        {"all zeros", Bytes(100000, 0), 8},
        {"no zeros", noise, noise.size() + 8},
        {"a byte at each end", made(1000, {{0, 1, 7}, {999, 1, 9}}), 2 * 8 + 2},
        {"runs one short of leaving out stay", made(64, {{0, 1, 1}, {16, 1, 2}, {32, 1, 3}, {63, 1, 4}}), 64 + 8},
        {"runs just long enough go", made(52, {{0, 1, 1}, {17, 1, 2}, {34, 1, 3}, {51, 1, 4}}), 4 * 9},
        {"ends in a short run of zeros", made(40, {{0, 30, 5}}), 40 + 8},
        {"ends in a long run of zeros", made(100, {{0, 30, 5}}), 30 + 16},
        {"starts with a short run", made(40, {{3, 37, 5}}), 40 + 8},
        // 101 bytes, each in a record of its own, and a last record for the zeros after them.
        {"a state of scattered bytes", sparse, 101 * 9 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes squeezed = withoutZeroRuns(c.bytes);
        EXPECT_LE(squeezed.size(), c.mostSqueezed);
        EXPECT_LE(squeezed.size(), c.bytes.size() + 8);
        EXPECT_EQ(withZeroRuns(squeezed, c.bytes.size()), c.bytes);
    }
}

TEST(ZeroRunsTest, SqueezedBytesThatDoNotDescribeTheSizeGiveNothing) {
    const Bytes bytes = made(200, {{10, 5, 3}, {150, 20, 4}});
    const Bytes squeezed = withoutZeroRuns(bytes);
    EXPECT_EQ(withZeroRuns(squeezed, 199), std::nullopt);
    EXPECT_EQ(withZeroRuns(squeezed, 201), std::nullopt);
    EXPECT_EQ(withZeroRuns(Bytes(squeezed.begin(), squeezed.end() - 1), 200), std::nullopt);    // cut short
    EXPECT_EQ(withZeroRuns(Bytes(squeezed.begin(), squeezed.begin() + 5), 200), std::nullopt);  // half a header
    Bytes longer = squeezed;
    longer.push_back(0);
    EXPECT_EQ(withZeroRuns(longer, 200), std::nullopt);
    // Counts past the size, and a count of kept bytes past the end of the squeezed bytes.
    EXPECT_EQ(withZeroRuns(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 200), std::nullopt);
    EXPECT_EQ(withZeroRuns(Bytes{0, 0, 0, 0, 0xC8, 0, 0, 0, 1}, 200), std::nullopt);
    EXPECT_EQ(withZeroRuns(Bytes{}, 0), Bytes{});
}

}  // namespace
}  // namespace orv::playback::native
