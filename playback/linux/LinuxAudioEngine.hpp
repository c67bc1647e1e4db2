#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/log/Log.hpp"
#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/linux/AudioOutput.hpp"
#include "playback/linux/DecoderPump.hpp"
#include "playback/linux/ReportsToMain.hpp"
#include "playback/native/AudioRing.hpp"
#include "playback/player/PlayerEngine.hpp"

namespace orv::playback::linux {

// The desktop's PlayerEngine: the audio ring (16,352 frames, 341 ms at 48,000 Hz), the decoder pump on its own
// thread "orv-decoder", and the SDL audio output. Reports of the pump reach the listener through the main
// dispatcher; the output's reports arrive on the main thread and go to the listener at once.
// Thread affinity: every call on the main thread. The app's SDL loop passes audio device events to output().
class LinuxAudioEngine final : public player::PlayerEngine {
  public:
    // What waits in the ring when the decoder thread wakes (DecoderPump::QUEUED_FLOOR_MS), the two device blocks
    // taken between its wake-ups, and a 20 ms chunk (a full ring may have less than a chunk of room left): with
    // 12,000 frames, a wake-up once per two takes found 69 ms waiting, and one held up longer was heard as a gap.
    static constexpr std::int32_t RING_FRAMES =
        static_cast<std::int32_t>(DecoderPump::QUEUED_FLOOR_MS * DecoderPump::SAMPLE_RATE / 1000) +
        2 * DeviceFeed::DEVICE_FRAMES + DecoderPump::SAMPLE_RATE / 50;

    // Throws StateError "No memory for the audio ring" when the ring cannot be made.
    // `commandsWaiting` is shared with the decoders that stop a long seek for a newer command (see DecoderPump).
    // The sound output's problems go to `log` (the process log when none is given).
    LinuxAudioEngine(platform::concurrent::DispatcherPtr mainDispatcher,
                     std::shared_ptr<api::AudioDecoderFactory> factory,
                     DecoderPump::CommandsWaiting commandsWaiting = nullptr,
                     std::shared_ptr<platform::log::Log> log = nullptr);
    ~LinuxAudioEngine() override;

    void load(std::int32_t generation, const std::string& id, player::SourceBytes bytes, std::int32_t track,
              std::int64_t startMs, std::int64_t lengthMs, std::int64_t fadeMs, const std::string& name = {}) override;
    platform::concurrent::Task<void> resume() override;
    void seek(std::int32_t generation, std::int64_t positionMs, std::int64_t lengthMs, std::int64_t fadeMs) override;
    void setActive(bool active) override;
    void setPlaying(bool playing) override;
    void setReportListener(std::function<void(const player::EngineReport&)> listener) override;
    // Clamped into 0..1 (NaN gives 0).
    void setVolume(float gain) override;
    void stop() override;

    AudioOutput& output() { return *output_; }
    // Whether anyone looks at the position now (the window is shown): while nobody does, position reports wait
    // on the main thread for its next turn instead of waking it (ReportsToMain). Watched at first.
    void setPositionsWatched(bool watched) { reports_->setPositionsWatched(watched); }

  private:
    using Listener = std::function<void(const player::EngineReport&)>;

    platform::concurrent::DispatcherPtr mainDispatcher_;
    std::shared_ptr<Listener> listener_;  // shared with report jobs still queued on the main dispatcher
    std::shared_ptr<ReportsToMain> reports_;
    std::unique_ptr<native::AudioRing> ring_;
    platform::concurrent::DispatcherPtr decoderThread_;
    std::unique_ptr<DecoderPump> pump_;
    std::unique_ptr<AudioOutput> output_;
};

}  // namespace orv::playback::linux
