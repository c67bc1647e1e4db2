#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Job.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/SlowWaits.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "platform/concurrent/Task.hpp"
#include "platform/log/Log.hpp"
#include "playback/api/AudioSourceLoader.hpp"
#include "playback/api/PlaybackController.hpp"
#include "playback/api/PlaybackItemResolver.hpp"
#include "playback/api/PlaybackModeStore.hpp"
#include "playback/api/PlaybackQueueStore.hpp"
#include "playback/api/TimingPolicy.hpp"
#include "playback/player/KeptPlayback.hpp"
#include "playback/player/PlayerEngine.hpp"
#include "playback/queue/PlaybackQueue.hpp"

namespace orv::playback::player {

// The one PlaybackController: owns the play queue, drives the PlayerEngine and republishes a PlayerState after
// every change. Thread affinity: the main thread only (the main scope's dispatcher; asserted in debug builds);
// every task it launches runs there, and the blocking collaborators run on the IO dispatcher.
class EnginePlaybackController final : public api::PlaybackController {
  public:
    struct Collaborators {
        // Gives the engine; called once, on the main thread, at the first engine call.
        std::function<std::shared_ptr<PlayerEngine>()> engineProvider{};
        std::shared_ptr<api::PlaybackItemResolver> resolver{};
        std::shared_ptr<api::AudioSourceLoader> sourceLoader{};
        // The default length and fade of the present preferences; called on the main thread at every load.
        std::function<api::TimingPolicy()> timingPolicy{};
        // The file's own length in ms of song `track` of `bytes`, or none. Blocking; run on the IO dispatcher.
        std::function<std::optional<std::int64_t>(std::span<const std::uint8_t> bytes, std::int32_t track)>
            trackLength{};
        // Optional: without a store nothing of that kind is kept or restored.
        std::shared_ptr<api::PlaybackModeStore> modeStore{};
        std::shared_ptr<api::PlaybackQueueStore> queueStore{};
        // Whether the catalog cannot answer for a kept queue now: it cannot be read, or it is being built (the
        // current state first, then every change). Optional: a kept queue whose first lookup failed or found none of
        // it is looked up again once this is false (after a delay when a failure leaves it false).
        std::optional<platform::concurrent::Flow<bool>> catalogUnready{};
        // Draws the shuffled orders; the process-wide generator when empty.
        queue::RandomSource random{};
        // Where the blocking collaborators run; Dispatchers::io() when null.
        platform::concurrent::DispatcherPtr io{};
        // Told of each of a load's blocking steps (the catalog's lookup, the file's read, the length probe) that
        // keeps the sound waiting for SlowWaits::THRESHOLD_MS or more; the process log when null.
        std::shared_ptr<platform::log::Log> log{};
    };

    // `scope` is the main scope (a supervisor on the main thread); it must outlive the controller's tasks.
    // Launches the restores of the kept modes and queue when their stores are given.
    EnginePlaybackController(platform::concurrent::Scope& scope, Collaborators collaborators);
    // Detaches from the engine, which may outlive the controller with reports still queued for it.
    ~EnginePlaybackController() override;

    platform::concurrent::StateFlow<api::PlayerState> state() const override;
    void pause() override;
    void play() override;
    void seekTo(std::int64_t positionMs) override;
    void setQueue(std::vector<api::PlaybackItem> items, std::int32_t startIndex, bool play) override;
    void setRepeatMode(api::RepeatMode mode) override;
    void setShuffleEnabled(bool enabled) override;
    void skipToIndex(std::int32_t index) override;
    void skipToNext() override;
    void skipToPrevious() override;
    void stop() override;

    // Fetches the descriptions of the whole queue again, so titles follow a change of the app language.
    void describeAnew();

  private:
    enum class AfterResume { NOTHING, PLAY_IF_READY };

    void publish();
    void onMainThread(const char* what) const;
    void withEngine(std::function<void(PlayerEngine&)> operation);
    void resumeEngine(AfterResume after);
    PlayerEngine& engine();

    void load(std::int64_t startMs);
    void fail(std::int32_t generation, const api::PlaybackError& error);
    void stopEngine();
    void describe(const std::vector<api::PlaybackItem>& items);
    void nextGeneration();

    void keepQueue();
    void saveModes();

    // Debug builds: stops the program when the published fields contradict the status note; called by publish().
    void checkInvariants() const;
    void onReport(const EngineReport& report);
    // READY, and the engine told to sound if the user wants sound.
    void becomeReady();
    // A new generation (or none): no seek under way, nothing loaded yet.
    void forgetSeeks();
    void onTrackEnded();

    platform::concurrent::Task<void> runOnEngine(std::function<void(PlayerEngine&)> operation);
    platform::concurrent::Task<void> runResume(AfterResume after);
    platform::concurrent::Task<void> loadTask(std::int32_t generation, api::PlaybackItem item, std::int64_t startMs);
    platform::concurrent::Task<void> loadSteps(std::int32_t generation, api::PlaybackItem item, std::int64_t startMs);
    platform::concurrent::Task<void> describeTask(std::vector<std::string> ids, bool onlyIdsStillQueued);
    platform::concurrent::Task<void> restoreModes();
    platform::concurrent::Task<void> restoreKeptQueue();
    // Returns once the catalog is neither unreadable nor being built (at once when nothing tells).
    platform::concurrent::Task<void> untilCatalogAnswers();

    platform::concurrent::Scope& scope_;
    Collaborators with_;
    platform::concurrent::DispatcherPtr io_;
    platform::concurrent::SlowWaits slowWaits_;
    KeptPlayback kept_;
    queue::PlaybackQueue<api::PlaybackItem> queue_;
    platform::concurrent::MutableStateFlow<api::PlayerState> state_;

    std::shared_ptr<PlayerEngine> engine_;
    bool engineStarted_ = false;

    api::PlaybackStatus status_ = api::PlaybackStatus::IDLE;
    std::int64_t positionMs_ = 0;
    std::optional<api::TrackTiming> timing_;
    std::optional<api::PlaybackError> error_;
    platform::concurrent::JobPtr loadJob_;
    std::optional<std::string> loadedSourceId_;
    SourceBytes loadedBytes_;
    std::map<std::string, api::PlaybackItem> described_;
    platform::concurrent::JobPtr describeJob_;
    platform::concurrent::JobPtr describeAnewJob_;
    platform::concurrent::JobPtr restoreJob_;
    std::int32_t generation_ = 0;
    // Seeks of this generation the engine has not reported Sought yet.
    std::int32_t seeksUnderWay_ = 0;
    // Where the last seek of this generation landed: the least position the engine's reports may give.
    std::int64_t seekFloorMs_ = 0;
    // The engine reported this generation's track Loaded.
    bool trackLoaded_ = false;
    bool playWhenReady_ = false;
    bool engineActive_ = false;
    bool resumeAfterInterruption_ = false;
    bool queueSet_ = false;
};

}  // namespace orv::playback::player
