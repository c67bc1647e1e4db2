#pragma once

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "playback/api/AudioSourceLoader.hpp"
#include "playback/api/PlaybackItemResolver.hpp"
#include "playback/api/PlaybackModeStore.hpp"
#include "playback/api/PlaybackQueueStore.hpp"
#include "playback/player/PlayerEngine.hpp"

namespace orv::playback::player::testing {

// Writes every call as one line of text, and hands reports to the controller's listener.
class FakeEngine final : public PlayerEngine {
  public:
    void load(std::int32_t generation, const std::string& id, SourceBytes bytes, std::int32_t track,
              std::int64_t startMs, std::int64_t lengthMs, std::int64_t fadeMs, const std::string& name = {}) override {
        names.push_back(name);
        std::ostringstream line;
        line << "load(g=" << generation << ", " << id << ", bytes=" << (bytes ? std::to_string(bytes->size()) : "none")
             << ", track=" << track << ", start=" << startMs << ", length=" << lengthMs << ", fade=" << fadeMs << ")";
        calls.push_back(line.str());
    }
    platform::concurrent::Task<void> resume() override {
        calls.push_back("resume");
        co_return;
    }
    void seek(std::int32_t generation, std::int64_t positionMs, std::int64_t lengthMs, std::int64_t fadeMs) override {
        calls.push_back("seek(g=" + std::to_string(generation) + ", " + std::to_string(positionMs) + ", " +
                        std::to_string(lengthMs) + ", " + std::to_string(fadeMs) + ")");
    }
    void setActive(bool active) override { calls.push_back(active ? "setActive(true)" : "setActive(false)"); }
    void setPlaying(bool playing) override { calls.push_back(playing ? "setPlaying(true)" : "setPlaying(false)"); }
    void setReportListener(std::function<void(const EngineReport&)> listener) override {
        ++listenerSets;
        listener_ = std::move(listener);
    }
    void setVolume(float) override { calls.push_back("setVolume"); }
    void stop() override { calls.push_back("stop"); }

    void report(const EngineReport& report) const { listener_(report); }
    // The calls since the last take.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    std::vector<std::string> names;  // the name given with each load
    int listenerSets = 0;

  private:
    std::function<void(const EngineReport&)> listener_;
};

// A catalog of tracks by id; ids in `missing` resolve to none, and `failing` makes every call throw.
class FakeResolver final : public api::PlaybackItemResolver {
  public:
    std::optional<api::ResolvedPlaybackItem> resolve(const std::string& id) override {
        if (during)
            during();
        resolved.push_back(id);
        if (failing)
            throw std::runtime_error("The catalog is not readable");
        return find(id);
    }
    std::vector<std::optional<api::ResolvedPlaybackItem>> resolveAll(const std::vector<std::string>& ids) override {
        resolvedAll.push_back(ids);
        if (failing)
            throw std::runtime_error("The catalog is not readable");
        std::vector<std::optional<api::ResolvedPlaybackItem>> out;
        for (const auto& id : ids)
            out.push_back(find(id));
        return out;
    }

    std::map<std::string, api::ResolvedPlaybackItem> tracks;
    std::vector<std::string> resolved;
    std::vector<std::vector<std::string>> resolvedAll;
    bool failing = false;
    std::function<void()> during;  // called by every resolve()

  private:
    std::optional<api::ResolvedPlaybackItem> find(const std::string& id) const {
        const auto found = tracks.find(id);
        if (found == tracks.end())
            return std::nullopt;
        return found->second;
    }
};

// Files by uri; a missing uri fails like an unreadable file.
class FakeLoader final : public api::AudioSourceLoader {
  public:
    std::vector<std::uint8_t> load(const api::AudioSourceRef& source) override {
        if (during)
            during();
        loads.push_back(source.uri);
        const auto found = files.find(source.uri);
        if (found == files.end())
            throw std::runtime_error("The file " + source.uri + " cannot be read");
        return found->second;
    }
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> loads;
    std::function<void()> during;  // called by every load()
};

class FakeQueueStore final : public api::PlaybackQueueStore {
  public:
    std::optional<api::SavedQueue> load() override {
        if (failing)
            throw std::runtime_error("unreadable");
        return kept;
    }
    void save(const api::SavedQueue& queue) override {
        if (failing)
            throw std::runtime_error("unwritable");
        saves.push_back(queue);
        kept = queue;
    }
    void saveIndex(std::int32_t index) override {
        if (failing)
            throw std::runtime_error("unwritable");
        indices.push_back(index);
        if (kept)
            kept->index = index;
    }
    std::optional<api::SavedQueue> kept;
    std::vector<api::SavedQueue> saves;
    std::vector<std::int32_t> indices;
    bool failing = false;
};

class FakeModeStore final : public api::PlaybackModeStore {
  public:
    api::PlaybackModes load() override { return kept; }
    void save(const api::PlaybackModes& modes) override {
        saves.push_back(modes);
        kept = modes;
    }
    api::PlaybackModes kept;
    std::vector<api::PlaybackModes> saves;
};

}  // namespace orv::playback::player::testing
