#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/AudioDecoder.hpp"

namespace orv::playback::decoders::testing {

inline constexpr std::int32_t RATE = 48000;

// The message of what `fn` throws, or "(no failure)".
template <typename Fn>
std::string failureOf(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// The kind of the AudioDecodeException `fn` throws, or none (no failure, or another exception).
template <typename Fn>
std::optional<api::FailureKind> kindOf(Fn&& fn) {
    try {
        fn();
    } catch (const api::AudioDecodeException& e) {
        return e.kind();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// `ms` of sound from the decoder at RATE, interleaved stereo, rendered in 20 ms chunks.
inline std::vector<std::int16_t> renderMs(api::AudioDecoder& decoder, std::int64_t ms) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(ms * RATE / 1000 * 2));
    std::span<std::int16_t> rest(out);
    while (!rest.empty()) {
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(rest.size(), 1920));
        const std::int32_t n = decoder.render(rest, count);
        if (n <= 0)
            break;
        rest = rest.subspan(static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace orv::playback::decoders::testing
