#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/concurrent/Task.hpp"
#include "playback/player/EngineReport.hpp"

namespace orv::playback::player {

// A music file's bytes as the controller keeps them and hands them to the engine; null for "none".
using SourceBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The seam between the playback controller and the audio engine. The engine answers only through reports given
// to its one listener. Thread affinity: every call on the main thread; the listener is called on the main thread,
// once per report, the reports of a track in the order they were made.
class PlayerEngine {
  public:
    virtual ~PlayerEngine() = default;

    // Returns at once. Prepares song `track` of file `id` to play from `startMs`, fading from `lengthMs` over
    // `fadeMs` (all ms). With null `bytes` it plays from the file it already holds under `id`. Later reports
    // Loaded, then Position while playing and Ended at the end, or Failed, all with `generation`. `name` (the
    // file's location, for the log; `id` when empty) names the file in what the engine logs of it.
    virtual void load(std::int32_t generation, const std::string& id, SourceBytes bytes, std::int32_t track,
                      std::int64_t startMs, std::int64_t lengthMs, std::int64_t fadeMs,
                      const std::string& name = {}) = 0;
    // Brings the audio output up again; used before sound is wanted.
    virtual platform::concurrent::Task<void> resume() = 0;
    // Moves the loaded track to `positionMs`, keeping the fade at `lengthMs` for `fadeMs`; once sound from there on
    // is being produced (which may take seconds), reports Sought with `generation` and the position. What it
    // reported of the track before that belongs to the time before the seek.
    virtual void seek(std::int32_t generation, std::int64_t positionMs, std::int64_t lengthMs, std::int64_t fadeMs) = 0;
    // true: the audio output runs; false: it pauses.
    virtual void setActive(bool active) = 0;
    // Whether produced sound is heard; false gives silence while the track stays loaded.
    virtual void setPlaying(bool playing) = 0;
    virtual void setReportListener(std::function<void(const EngineReport&)> listener) = 0;
    virtual void setVolume(float gain) = 0;
    // Stops the track and the audio output.
    virtual void stop() = 0;
};

}  // namespace orv::playback::player
