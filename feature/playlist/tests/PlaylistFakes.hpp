#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/concurrent/StateFlow.hpp"
#include "playback/api/PlaybackController.hpp"
#include "services/playlistfiles/PlaylistTransfer.hpp"

namespace orv::feature::playlist::testing {

// A player that records setQueue and applies the two modes to its state, as the real one does.
class FakeController final : public playback::api::PlaybackController {
  public:
    struct Queued {
        std::vector<playback::api::PlaybackItem> items;
        std::int32_t startIndex = 0;
        bool play = false;
    };
    platform::concurrent::MutableStateFlow<playback::api::PlayerState> published;
    std::vector<Queued> queued;
    bool appliesModes = true;

    platform::concurrent::StateFlow<playback::api::PlayerState> state() const override { return published; }
    void setQueue(std::vector<playback::api::PlaybackItem> items, std::int32_t startIndex, bool play) override {
        queued.push_back({std::move(items), startIndex, play});
    }
    void setRepeatMode(playback::api::RepeatMode mode) override {
        repeatModes.push_back(mode);
        if (appliesModes)
            published.update([&](playback::api::PlayerState s) {
                s.repeatMode = mode;
                return s;
            });
    }
    void setShuffleEnabled(bool enabled) override {
        shuffles.push_back(enabled);
        if (appliesModes)
            published.update([&](playback::api::PlayerState s) {
                s.shuffleEnabled = enabled;
                return s;
            });
    }
    void pause() override {}
    void play() override {}
    void seekTo(std::int64_t) override {}
    void skipToIndex(std::int32_t) override {}
    void skipToNext() override {}
    void skipToPrevious() override {}
    void stop() override {}

    std::vector<playback::api::RepeatMode> repeatModes;
    std::vector<bool> shuffles;
};

// The file jobs' state as a test sets it, with the acknowledged numbers.
class FakeTransfer final : public orv::services::playlistfiles::PlaylistTransfer {
  public:
    platform::concurrent::MutableStateFlow<std::optional<core::userdata::PlaylistNotice>> shownNotice;
    platform::concurrent::MutableStateFlow<std::optional<core::userdata::PlaylistWork>> job;
    std::vector<std::int32_t> acknowledged;

    platform::concurrent::StateFlow<std::optional<core::userdata::PlaylistNotice>> notice() override {
        return shownNotice;
    }
    platform::concurrent::StateFlow<std::optional<core::userdata::PlaylistWork>> working() override { return job; }
    void acknowledge(std::int32_t number) override {
        acknowledged.push_back(number);
        shownNotice.update([&](std::optional<core::userdata::PlaylistNotice> n) {
            return n && n->number == number ? std::nullopt : n;
        });
    }
};

}  // namespace orv::feature::playlist::testing
