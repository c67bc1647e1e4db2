// Design note. Session: not ready -> ready after the first successful init of SDL's audio subsystem -> not ready
// again only after a media-services reset (a failed init is tried again at every start). Device: none -> opened
// and unpaused by the first start -> paused by pause, closed by stop, by the loss of the device or by a
// media-services reset -> opened again by the next start; a choice of output replaces an open device by one on
// the chosen output (opened while the old one still plays where the driver allows two, else after it closed).
// The state flow holds the output in use: the choice, until a start cannot open it (then the system default, and the
// output that failed is kept for the user to be told) or the device on it goes away (the system default).
// wantRunning is true from start until pause or stop.
#include "playback/linux/AudioOutput.hpp"

#include <SDL2/SDL.h>

#include <cassert>

#include "platform/log/ProcessLog.hpp"

namespace orv::playback::linux {

namespace {

// The name SDL lists for the one device of a driver that only has a default: the system default again.
constexpr std::string_view SDL_DEFAULT_OUTPUT = "System audio output device";

}  // namespace

AudioOutput::AudioOutput(native::AudioRing* ring, double sampleRate, Report report, DeviceTakes* takes,
                         std::shared_ptr<platform::log::Log> log)
    : sampleRate_(sampleRate),
      report_(std::move(report)),
      log_(std::move(log)),
      feed_(std::make_unique<DeviceFeed>(ring, DeviceFeed::DEVICE_FRAMES, takes)) {}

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
    (log_ ? *log_ : platform::log::processLog()).info(*problem_);
    return false;
}

bool AudioOutput::sessionUp() {
    if (!sessionReady_) {
        sessionReady_ = attempt("The audio session could not be set up", [](std::string& error) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                return true;
            }
            error = SDL_GetError();
            return false;
        });
    }
    return sessionReady_;
}

void AudioOutput::start() {
    wantRunning_ = true;
    if (!sessionUp()) {
        return;
    }
    if (device_ == 0) {
        const std::optional<std::string> wanted = chosen();
        device_ = openPaused(wanted);
        if (device_ == 0 && wanted) {
            // The chosen output went away while nothing played: back to the default, and the user is told.
            state_.setValue({.inUse = std::nullopt, .notOpened = wanted});
            device_ = openPaused(std::nullopt);
        }
        if (device_ == 0) {
            return;
        }
    }
    if (!isRunning()) {
        SDL_PauseAudioDevice(device_, 0);
    }
    // A device is opened only on a session that is up.
    assert(sessionReady_);
}

SDL_AudioDeviceID AudioOutput::openQuietly(const std::optional<std::string>& output, std::string& error) {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(sampleRate_);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = DeviceFeed::DEVICE_FRAMES;
    wanted.callback = &DeviceFeed::callback;
    wanted.userdata = feed_.get();
    SDL_AudioSpec obtained{};
    // No format changes allowed: SDL converts to whatever the hardware takes.
    const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(output ? output->c_str() : nullptr, 0, &wanted, &obtained, 0);
    if (opened == 0) {
        error = SDL_GetError();
    }
    return opened;
}

SDL_AudioDeviceID AudioOutput::openPaused(const std::optional<std::string>& output) {
    SDL_AudioDeviceID opened = 0;
    attempt(output ? "The sound output \"" + *output + "\" could not be opened" : "The audio engine could not start",
            [&](std::string& error) {
                opened = openQuietly(output, error);
                return opened != 0;
            });
    return opened;
}

std::vector<std::string> AudioOutput::outputs() {
    std::vector<std::string> names;
    if (!sessionUp()) {
        return names;
    }
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name != nullptr && name != SDL_DEFAULT_OUTPUT) {
            names.emplace_back(name);
        }
    }
    return names;
}

bool AudioOutput::choose(const std::optional<std::string>& output) {
    const std::optional<std::string> current = chosen();
    if (output == current) {
        return true;
    }
    const auto use = [this](const std::optional<std::string>& inUse) {
        state_.update([&](api::AudioOutputState state) {
            state.inUse = inUse;
            return state;
        });
    };
    if (device_ == 0) {
        use(output);
        return true;
    }
    const bool wasRunning = isRunning();
    std::string ignored;
    SDL_AudioDeviceID next = openQuietly(output, ignored);
    closeDevice();
    if (next == 0) {
        // Some drivers open one device at a time (and some hardware one stream at a time): try again alone.
        next = openPaused(output);
    }
    const bool switched = next != 0;
    if (switched) {
        use(output);
    } else {
        next = openPaused(current);
    }
    device_ = next;
    if (wasRunning && device_ != 0) {
        SDL_PauseAudioDevice(device_, 0);
    }
    assert(device_ == 0 || sessionReady_);
    return switched;
}

void AudioOutput::failureTold() {
    state_.update([](api::AudioOutputState state) {
        state.notOpened.reset();
        return state;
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
    state_.update([](api::AudioOutputState state) {
        state.inUse.reset();
        return state;
    });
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
