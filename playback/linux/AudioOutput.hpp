#pragma once

#include <SDL2/SDL_audio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/Log.hpp"
#include "playback/api/AudioOutputChoice.hpp"
#include "playback/linux/DeviceFeed.hpp"
#include "playback/native/AudioRing.hpp"
#include "playback/player/EngineReport.hpp"

union SDL_Event;

namespace orv::playback::linux {

// Connects the audio ring to the desktop's sound output: an SDL audio device (stereo 32-bit float at the given
// rate) whose callback drains the ring. It also turns the audio session's events into the reports Interrupted,
// Resumed and OutputLost. SDL has no source for interruptions or media-services resets; their entry points stay
// so that a platform source (or a test) can drive them. The output device is SDL's default unless one of SDL's
// named devices was chosen; a switch hands the ring to the new device with nothing of it lost.
// Thread affinity: main thread; the device callback runs on SDL's audio thread and touches only the ring.
class AudioOutput final : public api::AudioOutputChoice {
  public:
    using Report = std::function<void(const player::EngineReport&)>;
    // One platform call that reports failure: returns true on success, else fills `error` (may stay empty).
    using PlatformCall = std::function<bool(std::string& error)>;

    // `ring` must outlive the output, and so must `takes` (told of the device's takes) when given. Problems go to
    // `log`, or to the process log when none is given.
    AudioOutput(native::AudioRing* ring, double sampleRate, Report report, DeviceTakes* takes = nullptr,
                std::shared_ptr<platform::log::Log> log = nullptr);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Makes sure the audio subsystem is up and the device is open and running. Failures are logged, never thrown.
    void start();
    // Clears the wish to run and pauses the device, if one is open.
    void pause();
    // Clears the wish to run and closes the device, if one is open (the next start opens it again).
    void stop();

    // Runs `call`; on failure logs "<what>: <error>" after every earlier failure of this output and returns false.
    bool attempt(std::string_view what, const PlatformCall& call);

    // SDL's output devices (sets the audio subsystem up when needed; none while it cannot be), without the stand-in
    // name of a driver that has only a default device.
    std::vector<std::string> outputs() override;
    platform::concurrent::StateFlow<api::AudioOutputState> state() const override { return state_; }
    // The output playback goes to: none for the system default.
    std::optional<std::string> chosen() const { return state_.value().inUse; }
    // The new device is opened paused, then the old one is closed (which waits for its callback), then the new one
    // runs if the old one did: the ring is never drained by both, and what the old one took from it it played.
    // Where the new one cannot open beside the old, it is opened after the old closed; when it cannot open at all,
    // the old output is opened again.
    bool choose(const std::optional<std::string>& output) override;
    void failureTold() override;

    // Session events, main thread. A removed output device of this output reports OutputLost and is closed, and
    // the output in use goes back to the system default.
    void handleEvent(const SDL_Event& event);
    void interruptionBegan();
    void interruptionEnded(bool shouldResume);
    void mediaServicesWereReset();

    // Every failure text so far, joined with "; "; none while nothing failed.
    const std::optional<std::string>& problem() const { return problem_; }
    bool wantRunning() const { return wantRunning_; }
    // The device is open and not paused.
    bool isRunning() const;
    SDL_AudioDeviceID device() const { return device_; }

  private:
    // Sets the audio subsystem up unless it is; false (logged) when it cannot be.
    bool sessionUp();
    // Opens `output` (none: the default) paused: its id, or 0 when it could not be opened (logged).
    SDL_AudioDeviceID openPaused(const std::optional<std::string>& output);
    // The same without logging: fills `error` when it fails.
    SDL_AudioDeviceID openQuietly(const std::optional<std::string>& output, std::string& error);
    void closeDevice();

    double sampleRate_;
    Report report_;
    std::shared_ptr<platform::log::Log> log_;
    std::unique_ptr<DeviceFeed> feed_;  // fixed address: SDL holds it while the device is open
    SDL_AudioDeviceID device_ = 0;
    std::optional<std::string> problem_;
    platform::concurrent::MutableStateFlow<api::AudioOutputState> state_;
    bool sessionReady_ = false;
    bool wantRunning_ = false;
};

}  // namespace orv::playback::linux
