// Design note. The engine itself keeps no playback state: loads, seeks and stops are queued on the decoder thread
// in call order (the pump's states), the playing flag and the gain live in the ring, and the output owns the
// device's state. Destruction closes the device first, then shuts the pump down (work still queued on the
// decoder thread is dropped), then the decoder thread and the ring go.
#include "playback/linux/LinuxAudioEngine.hpp"

#include <SDL.h>
#include <pthread.h>

#include "platform/concurrent/ThreadPool.hpp"
#include "platform/errors/StateError.hpp"

namespace orv::playback::linux {

namespace {

// The thread that keeps the device's ring filled, and the decoder helpers it starts (they inherit it), run at the
// priority SDL gives a high-priority thread where the system lets it (nice -10, by the user's limits or the
// desktop's RealtimeKit), so that a busy machine does not keep them from the ring for longer than it holds; where
// the system refuses, they run as before.
platform::concurrent::DispatcherPtr makeDecoderThread() {
    auto thread = std::make_shared<platform::concurrent::ThreadPool>("Orveltide decoder", "orv-decoder", 1);
    thread->post([] {
        pthread_setname_np(pthread_self(), "orv-decoder");
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    });
    return thread;
}

}  // namespace

LinuxAudioEngine::LinuxAudioEngine(platform::concurrent::DispatcherPtr mainDispatcher,
                                   std::shared_ptr<api::AudioDecoderFactory> factory,
                                   DecoderPump::CommandsWaiting commandsWaiting,
                                   std::shared_ptr<platform::log::Log> log)
    : mainDispatcher_(std::move(mainDispatcher)),
      listener_(std::make_shared<Listener>([](const player::EngineReport&) {})),
      ring_(native::zv_ring_create(RING_FRAMES)),
      decoderThread_(makeDecoderThread()) {
    if (ring_ == nullptr) {
        throw platform::errors::StateError("No memory for the audio ring");
    }
    reports_ = std::make_shared<ReportsToMain>(mainDispatcher_, listener_);
    auto toMain = [reports = reports_](player::EngineReport report) { reports->report(std::move(report)); };
    pump_ =
        std::make_unique<DecoderPump>(std::move(factory), ring_.get(), toMain, decoderThread_, DecoderPump::SAMPLE_RATE,
                                      std::move(commandsWaiting), DeviceFeed::DEVICE_FRAMES, log);
    output_ = std::make_unique<AudioOutput>(
        ring_.get(), static_cast<double>(DecoderPump::SAMPLE_RATE),
        [listener = listener_](const player::EngineReport& report) { (*listener)(report); }, &pump_->deviceTakes(),
        std::move(log));
}

LinuxAudioEngine::~LinuxAudioEngine() {
    output_.reset();  // the device callback stops before the ring goes
    pump_.reset();
}

void LinuxAudioEngine::load(std::int32_t generation, const std::string& id, player::SourceBytes bytes,
                            std::int32_t track, std::int64_t startMs, std::int64_t lengthMs, std::int64_t fadeMs,
                            const std::string& name) {
    pump_->load(generation, id, std::move(bytes), track, startMs, lengthMs, fadeMs, name);
}

platform::concurrent::Task<void> LinuxAudioEngine::resume() {
    output_->start();
    co_return;
}

void LinuxAudioEngine::seek(std::int32_t generation, std::int64_t positionMs, std::int64_t lengthMs,
                            std::int64_t fadeMs) {
    pump_->seek(generation, positionMs, lengthMs, fadeMs);
}

void LinuxAudioEngine::setActive(bool active) {
    if (active) {
        output_->start();
    } else {
        output_->pause();
    }
}

void LinuxAudioEngine::setPlaying(bool playing) {
    native::zv_ring_set_playing(ring_.get(), playing ? 1 : 0);
}

void LinuxAudioEngine::setReportListener(std::function<void(const player::EngineReport&)> listener) {
    *listener_ = std::move(listener);
}

void LinuxAudioEngine::setVolume(float gain) {
    native::zv_ring_set_gain(ring_.get(), gain > 0.0f ? std::min(gain, 1.0f) : 0.0f);
}

void LinuxAudioEngine::stop() {
    native::zv_ring_set_playing(ring_.get(), 0);
    pump_->stop();
    output_->stop();
}

}  // namespace orv::playback::linux
