#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orv::playback::native {

// A cheap first pass for packing emulator states, which are mostly zeros: every run of at least
// `ZERO_RUN_MIN` zero bytes is left out. The result is a series of records, each four little-endian bytes
// counting the zeros left out, four counting the bytes kept, then those bytes. It is never more than 8 bytes
// longer than the input, and it costs about a read of the input (deflate spends most of its time on the runs).
constexpr std::size_t ZERO_RUN_MIN = 16;

// `bytes` is under 4 GiB.
std::vector<std::uint8_t> withoutZeroRuns(std::span<const std::uint8_t> bytes);

// The `size` bytes `withoutZeroRuns` was given back, or none when `squeezed` does not describe exactly that many.
std::optional<std::vector<std::uint8_t>> withZeroRuns(std::span<const std::uint8_t> squeezed, std::size_t size);

}  // namespace orv::playback::native
