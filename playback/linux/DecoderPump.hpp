#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/SlowWaits.hpp"
#include "platform/log/Log.hpp"
#include "playback/api/AudioDecoder.hpp"
#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/linux/DeviceFeed.hpp"
#include "playback/linux/DeviceTakes.hpp"
#include "playback/native/AudioRing.hpp"
#include "playback/player/EngineReport.hpp"
#include "playback/player/PlayerEngine.hpp"

namespace orv::playback::linux {

// Opens music files through the decoder factory and renders them, 960 frames (20 ms) at a time, into the audio
// ring on one serial dispatcher, the decoder thread, which runs nothing else. load, seek and stop are queued on
// it in call order; the fill loop runs between them, rendering while the ring has room, giving way after the
// chunk in hand as soon as a command is waiting, and sleeping while the ring is full or draining: while it plays,
// never past the point where less than QUEUED_FLOOR_MS would wait in it, so that a wake-up that a busy machine
// holds up by that much still finds the device fed; a paused ring for WAIT_MS. The heard position moves only when
// the device takes its next block from the ring: once the device has taken one (`deviceTakes`), a playing ring's
// sleep ends just after the last take that leaves QUEUED_FLOOR_MS waiting (one take at least, and not so many that
// a position step waits more than POSITION_LATE_MS for its report), and a step the takes before it brought is
// reported then; before that, the ring is looked at once a device block (or at half of what it holds, if sooner),
// and a step that is not heard yet when it falls due is looked for again one device block later.
// Thread affinity: load, seek, stop and the destructor from any thread; everything else runs on the decoder
// thread (asserted in debug builds).
class DecoderPump {
  public:
    // Called on the decoder thread; hands the report on (the engine posts it to the main thread).
    using Report = std::function<void(player::EngineReport)>;

    static constexpr std::int32_t SAMPLE_RATE = 48000;
    // How often a paused ring is looked at (what it holds covers the time a resume waits for the next look); the
    // longest sleep of the fill loop but for a position step or the end of a draining ring.
    static constexpr std::int64_t WAIT_MS = 100;
    static constexpr std::int64_t POSITION_STEP_MS = 250;
    // How long after a take the loop wakes for it: the takes of a device come a little early or late.
    static constexpr std::int64_t TAKE_MARGIN_MS = 2;
    // The least that waits in a playing ring when the loop wakes for the device's takes: how late a wake-up may
    // come (a busy machine runs the decoder thread late) before the device plays silence. Kept only where the
    // ring holds this, two device blocks and a chunk (the engine's ring is made so).
    static constexpr std::int64_t QUEUED_FLOOR_MS = 150;
    // How long a position step waits at most, after the take that brought it, for the wake-up that reports it.
    static constexpr std::int64_t POSITION_LATE_MS = 100;

    // How many load, seek and stop commands are queued and not yet begun. A long seek inside a decoder asks it
    // (`newerCommandWaiting`) and stops early, so a new load or a stop never waits for seconds.
    using CommandsWaiting = std::shared_ptr<std::atomic<int>>;
    static std::function<bool()> newerCommandWaiting(CommandsWaiting waiting) {
        return [waiting = std::move(waiting)] { return waiting->load(std::memory_order_acquire) > 0; };
    }

    // `ring` must outlive the pump; `decoderThread` must be serial (one task at a time, in order).
    // `commandsWaiting` is shared with decoders that check for newer commands (made here when null).
    // `deviceBlockFrames`: the frames the audio device takes from the ring at a time. `log` (the process log when
    // null) is told of every step between a load and its first chunk in the ring that keeps the sound waiting for
    // SlowWaits::THRESHOLD_MS or more: the load's turn on the decoder thread, the decoder's open (for a decoder
    // in a helper process, the helper's start and its load of the file), the track's start, the seek to the start
    // position, and the first chunk, each with the file's id; and, while the ring plays with sound waiting in it,
    // a device that takes nothing for that long (the heard position stands still meanwhile).
    DecoderPump(std::shared_ptr<api::AudioDecoderFactory> factory, native::AudioRing* ring, Report report,
                platform::concurrent::DispatcherPtr decoderThread, std::int32_t sampleRate = SAMPLE_RATE,
                CommandsWaiting commandsWaiting = nullptr, std::int32_t deviceBlockFrames = DeviceFeed::DEVICE_FRAMES,
                std::shared_ptr<platform::log::Log> log = nullptr);

    // Song `track` of file `id` from `startMs` (0 or less: the beginning); a fade of `fadeMs` from `lengthMs`
    // (negative `lengthMs`: no fade). Null `bytes` plays the file the pump holds under `id`. `name` names the file
    // in the log (`id` when empty).
    void load(std::int32_t generation, std::string id, player::SourceBytes bytes, std::int32_t track,
              std::int64_t startMs, std::int64_t lengthMs, std::int64_t fadeMs, std::string name = {});
    // Only for the current generation with a decoder open; otherwise nothing happens. Reports Sought once the
    // decoder stands at the position (or Failed).
    void seek(std::int32_t generation, std::int64_t positionMs, std::int64_t lengthMs, std::int64_t fadeMs);
    // Stops filling, flushes the ring, closes the decoder and drops the kept bytes.
    void stop();
    // What the device's callback tells of its takes from the ring (on the decoder thread's clock).
    DeviceTakes& deviceTakes() { return takes_; }
    // Shuts down: waits for the work running on the decoder thread, if any; no queued or later work runs.
    ~DecoderPump();
    DecoderPump(const DecoderPump&) = delete;
    DecoderPump& operator=(const DecoderPump&) = delete;

  private:
    void runLoad(std::int32_t generation, const std::string& id, const std::string& name, player::SourceBytes bytes,
                 std::int32_t track, std::int64_t startMs, std::int64_t lengthMs, std::int64_t fadeMs);
    void runSeek(std::int32_t generation, std::int64_t positionMs, std::int64_t lengthMs, std::int64_t fadeMs);
    void runStop();
    void pump();
    void fillStep();
    // A sleep's end: the next fill step, unless the sleep was cut short.
    void wakeStep();
    // Renders one chunk into the ring's free room (in two parts where the room wraps) and publishes it.
    void renderChunk(const native::RingSpans& room);
    void scheduleStep(std::int64_t delayMs);
    // How long the loop sleeps once the ring is full or the decoder has ended, at least 1 ms. Notes the position
    // step the sleep ends at, if it does.
    std::int64_t sleepMs();
    // The sleep of a playing ring that is still filling, to just after the last of the device's next takes that
    // leaves QUEUED_FLOOR_MS waiting; none before its first take.
    std::optional<std::int64_t> sleepToTakeMs(std::int64_t waitingFrames) const;
    // What the device plays from: the decoder's position less the `waitingFrames` still in the ring (in whole
    // milliseconds, truncated), at least 0.
    std::int64_t heardMs(std::int64_t waitingFrames) const;
    void reportPosition();
    // Notes when the ring began to play and whether the device has stopped taking from it (see the constructor).
    void watchDevice();
    void fail(std::int32_t generation, const std::exception& error);
    void onDecoderThread(const char* what) const;
    // Debug builds: stops the program when the decoder-thread state contradicts itself; called at the end of
    // every command and fill step.
    void checkInvariants() const;
    // Queues a command on the decoder thread: counted in commandsWaiting_ until it begins, skipped after shutdown.
    void postCommand(platform::concurrent::Runnable task);

    std::shared_ptr<api::AudioDecoderFactory> factory_;
    native::AudioRing* ring_;
    Report report_;
    platform::concurrent::DispatcherPtr decoderThread_;
    std::int32_t sampleRate_;
    std::int32_t deviceBlockFrames_;
    std::int64_t deviceBlockMs_;  // one block of the device, rounded up
    DeviceTakes takes_;
    // Shared with every queued task, which checks it before touching the pump: a task that outlives the pump
    // (a timer that comes due while the decoder thread winds down) does nothing. The pump's address lives in it
    // too, so a fill step's task holds one shared pointer and fits in its std::function without an allocation.
    struct Liveness {
        std::atomic<bool> shutDown{false};
        DecoderPump* pump = nullptr;
    };
    std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
    CommandsWaiting commandsWaiting_;
    platform::concurrent::SlowWaits slowWaits_;

    // Decoder thread only.
    std::optional<platform::concurrent::SlowWaits::Wait> firstChunk_;   // from a load's end to its first chunk
    std::optional<std::int64_t> playingSinceMs_;                        // when the ring was first seen playing
    std::optional<platform::concurrent::SlowWaits::Wait> deviceStall_;  // since the take it waits past
    std::int64_t stallSinceMs_ = 0;                                     // the take (or the ring's start) it waits past
    std::int32_t chunkFrames_;           // 20 ms: 960 frames at 48,000 Hz, rendered straight into the ring's free room
    std::vector<std::int16_t> wrapped_;  // a chunk that straddles the ring's end, rendered whole, then copied
    std::unique_ptr<api::AudioDecoder> decoder_;
    std::optional<std::string> loadedId_;
    std::string loadedName_;  // the loaded file's name in the log
    player::SourceBytes loadedBytes_;
    std::int64_t endMark_ = -1;                 // ring write count at the decoder's end; -1: not ended
    bool filling_ = false;                      // a fill step is queued or running
    std::optional<std::int64_t> sleepUntilMs_;  // the end of the chain's sleep, while it sleeps
    std::int64_t lastReported_;
    std::int64_t aimedStep_ = -1;  // the position step (heard ms / POSITION_STEP_MS) the last sleep ends at; -1: none
    std::int32_t generation_ = 0;
    bool active_ = false;
};

}  // namespace orv::playback::linux
