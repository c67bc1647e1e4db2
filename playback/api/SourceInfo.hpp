#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::playback::api {

// The output format of a decoder: samples per second per channel, and the channel count (2 for every decoder).
struct PcmFormat {
    std::int32_t sampleRate = 0;
    std::int32_t channelCount = 0;

    bool operator==(const PcmFormat&) const = default;
};

// What a file says about one of its tracks; a field is absent when the file does not tell. Times in ms.
struct DecoderTrackInfo {
    std::optional<std::string> title;
    // The game's title.
    std::optional<std::string> album;
    std::optional<std::string> author;
    // Console or sound system name.
    std::optional<std::string> system;
    std::optional<std::string> copyright;
    std::optional<std::string> comment;
    // Play length before the fade.
    std::optional<std::int64_t> lengthMs;
    std::optional<std::int64_t> introMs;
    std::optional<std::int64_t> loopMs;
    std::optional<std::int64_t> fadeMs;

    bool operator==(const DecoderTrackInfo&) const = default;
};

// The result of a probe: one entry per track of the file, entry n describing song number n.
struct SourceInfo {
    std::vector<DecoderTrackInfo> tracks;

    bool operator==(const SourceInfo&) const = default;
};

}  // namespace orv::playback::api
