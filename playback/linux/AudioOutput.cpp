// Design note. Session: not ready -> ready after the first successful init of SDL's audio subsystem -> not ready
// again only after a media-services reset (a failed init is tried again at every start). Device: none -> opened
// and unpaused by the first start -> paused by pause, closed by stop, by the loss of the device or by a
// media-services reset -> opened again by the next start. wantRunning is true from start until pause or stop.
#include "playback/linux/AudioOutput.hpp"

#include <SDL2/SDL.h>

#include <cstdio>

namespace orv::playback::linux {

namespace {

constexpr int DEVICE_FRAMES = 1024;  // frames per callback, about 21 ms at 48,000 Hz

}  // namespace

AudioOutput::AudioOutput(native::AudioRing* ring, double sampleRate, Report report)
    : sampleRate_(sampleRate), report_(std::move(report)), feed_(std::make_unique<DeviceFeed>(ring, DEVICE_FRAMES)) {}

AudioOutput::~AudioOutput() {
    closeDevice();
    if (sessionReady_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool AudioOutput::attempt(std::string_view what, const PlatformCall& call) {
    std::string error;
    if (call(error)) {
        return true;
    }
    std::string line(what);
    line += ": ";
    line += error.empty() ? "null" : error;
    problem_ = problem_ ? *problem_ + "; " + line : line;
    std::printf("Orveltide: %s\n", problem_->c_str());
    std::fflush(stdout);
    return false;
}

void AudioOutput::start() {
    wantRunning_ = true;
    if (!sessionReady_) {
        sessionReady_ = attempt("The audio session could not be set up", [](std::string& error) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                return true;
            }
            error = SDL_GetError();
            return false;
        });
        if (!sessionReady_) {
            return;
        }
    }
    if (device_ == 0) {
        openDevice();
        if (device_ == 0) {
            return;
        }
    }
    if (!isRunning()) {
        SDL_PauseAudioDevice(device_, 0);
    }
}

void AudioOutput::openDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(sampleRate_);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = DEVICE_FRAMES;
    wanted.callback = &DeviceFeed::callback;
    wanted.userdata = feed_.get();
    SDL_AudioSpec obtained{};
    attempt("The audio engine could not start", [&](std::string& error) {
        // No format changes allowed: SDL converts to whatever the hardware takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device_ != 0) {
            return true;
        }
        error = SDL_GetError();
        return false;
    });
}

void AudioOutput::closeDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

void AudioOutput::pause() {
    wantRunning_ = false;
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 1);
    }
}

void AudioOutput::stop() {
    wantRunning_ = false;
    closeDevice();
}

bool AudioOutput::isRunning() const {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}

void AudioOutput::handleEvent(const SDL_Event& event) {
    if (event.type != SDL_AUDIODEVICEREMOVED || event.adevice.iscapture != 0 || device_ == 0 ||
        event.adevice.which != device_) {
        return;
    }
    closeDevice();
    report_(player::reports::OutputLost{});
}

void AudioOutput::interruptionBegan() {
    report_(player::reports::Interrupted{});
}

void AudioOutput::interruptionEnded(bool shouldResume) {
    if (shouldResume) {
        report_(player::reports::Resumed{});
    }
}

void AudioOutput::mediaServicesWereReset() {
    // The old device is dropped, and the subsystem is set up again by the next start.
    closeDevice();
    if (sessionReady_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sessionReady_ = false;
    }
    if (wantRunning_) {
        start();
    }
}

}  // namespace orv::playback::linux
