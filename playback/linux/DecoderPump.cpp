// Design note. States: idle (no decoder) -> loaded and filling (active, endMark -1) -> draining (endMark >= 0:
// the decoder has ended, the ring still plays) -> ended (inactive; decoder, id and bytes kept) -> stopped
// (decoder closed, bytes dropped). A load starts over from any state; a seek returns a draining or ended pump to
// filling. The fill loop is one chain of steps on the decoder thread: each step renders chunks while the ring has
// room, gives way after a chunk when a command is waiting, and queues the next step behind it (or sleeps when the
// ring is full or draining, so one wake-up renders several chunks); a step that finds the
// pump inactive ends the chain. pump() starts a new chain when none is queued, and cuts a sleeping one short with a
// step at once (the sleep's own wake-up then does nothing). A failure of the decoder inside the loop is reported as
// Failed and ends the chain; the pump stays usable for the next load.
#include "playback/linux/DecoderPump.hpp"

#include <algorithm>
#include <cassert>
#include <future>
#include <limits>
#include <string>
#include <utility>

#include "platform/concurrent/ThreadAffinity.hpp"
#include "playback/api/AudioDecodeException.hpp"

namespace orv::playback::linux {

namespace {

// Runs `f` when the scope it is declared in is left, whichever way.
template <typename F>
struct AtExit {
    F f;
    ~AtExit() { f(); }
};
template <typename F>
AtExit(F) -> AtExit<F>;

// The first `frames` frames of `room` (which holds at least that many), taken off its front.
native::RingSpans takeFront(native::RingSpans& room, std::int32_t frames) {
    const auto samples = static_cast<std::size_t>(frames) * 2;
    native::RingSpans front{};
    if (room.first.size() >= samples) {
        front.first = room.first.first(samples);
        room.first = room.first.subspan(samples);
        if (room.first.empty()) {
            room.first = room.second;
            room.second = {};
        }
    } else {
        front.first = room.first;
        front.second = room.second.first(samples - room.first.size());
        room.first = room.second.subspan(samples - room.first.size());
        room.second = {};
    }
    return front;
}

}  // namespace

using player::reports::Ended;
using player::reports::Failed;
using player::reports::Loaded;
using player::reports::Position;
using player::reports::Sought;

DecoderPump::DecoderPump(std::shared_ptr<api::AudioDecoderFactory> factory, native::AudioRing* ring, Report report,
                         platform::concurrent::DispatcherPtr decoderThread, std::int32_t sampleRate,
                         CommandsWaiting commandsWaiting, std::int32_t deviceBlockFrames,
                         std::shared_ptr<platform::log::Log> log)
    : factory_(std::move(factory)),
      ring_(ring),
      report_(std::move(report)),
      decoderThread_(std::move(decoderThread)),
      sampleRate_(sampleRate),
      deviceBlockFrames_(deviceBlockFrames),
      deviceBlockMs_((std::int64_t{deviceBlockFrames} * 1000 + sampleRate - 1) / sampleRate),
      takes_(decoderThread_->clock()),
      slowWaits_(std::move(log), decoderThread_->clock()),
      chunkFrames_(sampleRate / 50),
      lastReported_(std::numeric_limits<std::int64_t>::min()) {
    commandsWaiting_ = commandsWaiting ? std::move(commandsWaiting) : std::make_shared<std::atomic<int>>(0);
    liveness_->pump = this;
}

DecoderPump::~DecoderPump() {
    liveness_->shutDown = true;
    if (!decoderThread_->isCurrent()) {
        // Tasks run one at a time in order, so once this one ran, nothing of the pump runs any more.
        std::promise<void> idle;
        std::future<void> done = idle.get_future();
        decoderThread_->post([&idle] { idle.set_value(); });
        done.wait();
    }
}

void DecoderPump::postCommand(platform::concurrent::Runnable task) {
    commandsWaiting_->fetch_add(1, std::memory_order_acq_rel);
    decoderThread_->post([liveness = liveness_, waiting = commandsWaiting_, task = std::move(task)] {
        waiting->fetch_sub(1, std::memory_order_acq_rel);
        if (!liveness->shutDown) {
            task();
        }
    });
}

void DecoderPump::load(std::int32_t generation, std::string id, player::SourceBytes bytes, std::int32_t track,
                       std::int64_t startMs, std::int64_t lengthMs, std::int64_t fadeMs, std::string name) {
    // Its turn comes after the commands queued before it (a stop's close of the last decoder among them).
    const std::int64_t queuedMs = decoderThread_->clock().nowMs();
    if (name.empty()) {
        name = id;
    }
    postCommand([=, this, id = std::move(id), bytes = std::move(bytes), name = std::move(name)] {
        slowWaits_.since(queuedMs, name, "its turn on the decoder thread (the commands before it)").end();
        runLoad(generation, id, name, bytes, track, startMs, lengthMs, fadeMs);
    });
}

void DecoderPump::seek(std::int32_t generation, std::int64_t positionMs, std::int64_t lengthMs, std::int64_t fadeMs) {
    postCommand([=, this] { runSeek(generation, positionMs, lengthMs, fadeMs); });
}

void DecoderPump::stop() {
    postCommand([this] { runStop(); });
}

void DecoderPump::fail(std::int32_t generation, const std::exception& error) {
    const std::string message = error.what();
    report_(Failed{generation, message.empty() ? "The track could not be played" : message, api::failureKindOf(error)});
}

void DecoderPump::runLoad(std::int32_t generation, const std::string& id, const std::string& name,
                          player::SourceBytes bytes, std::int32_t track, std::int64_t startMs, std::int64_t lengthMs,
                          std::int64_t fadeMs) {
    onDecoderThread("runLoad");
    const AtExit check{[this] { checkInvariants(); }};
    generation_ = generation;
    active_ = false;
    endMark_ = -1;
    firstChunk_.reset();
    deviceStall_.reset();
    native::zv_ring_flush(ring_);
    loadedName_ = name;
    const auto waitFor = [this, &name](const char* what) { return slowWaits_.begin(name, what); };
    try {
        const bool reuse = decoder_ != nullptr && bytes == nullptr && loadedId_ == id;
        if (!reuse) {
            if (decoder_ != nullptr) {
                const auto closing = waitFor("the last file's decoder to close");
                decoder_->close();
                decoder_.reset();
            }
            if (bytes == nullptr) {
                if (loadedBytes_ == nullptr || loadedId_ != id) {
                    throw api::AudioDecodeException("No file for " + id, api::FailureKind::NO_FILE);
                }
                bytes = loadedBytes_;
            }
            loadedId_ = id;
            loadedBytes_ = bytes;
            const auto opening = waitFor(
                "the decoder to open the file (a decoder in a helper process: the helper's start and its "
                "load of the file, a GSF's player library among it)");
            decoder_ = factory_->open(*bytes, sampleRate_);
        }
        {
            const auto starting = waitFor("the decoder to start the track");
            decoder_->startTrack(track);
            if (lengthMs >= 0) {
                decoder_->setFade(lengthMs, fadeMs);
            }
        }
        if (startMs > 0) {
            const auto seeking = waitFor("the decoder to reach the start position");
            decoder_->seekTo(startMs);
            if (lengthMs >= 0) {
                decoder_->setFade(lengthMs, fadeMs);
            }
        }
    } catch (const std::exception& error) {
        fail(generation, error);
        return;
    }
    active_ = true;
    lastReported_ = std::numeric_limits<std::int64_t>::min();
    report_(Loaded{generation});
    firstChunk_.emplace(waitFor("its first chunk of sound in the ring"));
    pump();
}

void DecoderPump::runSeek(std::int32_t generation, std::int64_t positionMs, std::int64_t lengthMs,
                          std::int64_t fadeMs) {
    onDecoderThread("runSeek");
    const AtExit check{[this] { checkInvariants(); }};
    if (decoder_ == nullptr || generation != generation_) {
        return;
    }
    try {
        native::zv_ring_flush(ring_);
        decoder_->seekTo(positionMs);
        if (lengthMs >= 0) {
            decoder_->setFade(lengthMs, fadeMs);
        }
    } catch (const std::exception& error) {
        fail(generation, error);
        return;
    }
    endMark_ = -1;
    active_ = true;
    lastReported_ = positionMs;
    report_(Sought{generation, positionMs});
    pump();
}

void DecoderPump::runStop() {
    onDecoderThread("runStop");
    const AtExit check{[this] { checkInvariants(); }};
    active_ = false;
    firstChunk_.reset();
    deviceStall_.reset();
    native::zv_ring_flush(ring_);
    if (decoder_ != nullptr) {
        decoder_->close();
        decoder_.reset();
    }
    loadedId_.reset();
    loadedBytes_.reset();
}

void DecoderPump::pump() {
    onDecoderThread("pump");
    // A chain that sleeps is woken now: a load or seek has just emptied the ring.
    if (filling_ && !sleepUntilMs_) {
        return;
    }
    filling_ = true;
    scheduleStep(0);
}

void DecoderPump::scheduleStep(std::int64_t delayMs) {
    onDecoderThread("scheduleStep");
    if (delayMs > 0) {
        sleepUntilMs_ = decoderThread_->clock().nowMs() + delayMs;
        decoderThread_->postAt(*sleepUntilMs_, [liveness = liveness_] {
            if (!liveness->shutDown) {
                liveness->pump->wakeStep();
            }
        });
    } else {
        sleepUntilMs_.reset();
        decoderThread_->post([liveness = liveness_] {
            if (!liveness->shutDown) {
                liveness->pump->fillStep();
            }
        });
    }
}

void DecoderPump::wakeStep() {
    // Only the sleep last begun goes on with the chain; one that a command's step cut short ends here. Timers run
    // in the order of their times, so the one that is due when the last sleep ends is that sleep's own (or, at the
    // same time, an older one, which then takes its place).
    if (!sleepUntilMs_ || decoderThread_->clock().nowMs() < *sleepUntilMs_) {
        return;
    }
    sleepUntilMs_.reset();
    fillStep();
}

std::int64_t DecoderPump::sleepMs() {
    const std::int64_t aimed = std::exchange(aimedStep_, -1);
    if (!native::zv_ring_playing(ring_)) {
        // Nothing drains, no step comes and no end: the ring is only looked at for a resume.
        return WAIT_MS;
    }
    // While the ring plays, the device takes its frames a block at a time at the sample rate. Before its first
    // take the loop does not know when the takes come: looked at once a block, the ring loses two blocks at most
    // meanwhile (half of what waits, where that is sooner, leaves the other half for a small ring). A draining
    // ring is looked at again as its last frame plays.
    const std::int64_t played = native::zv_ring_read_position(ring_);
    const std::int64_t waitingFrames = native::zv_ring_written(ring_) - played;
    if (endMark_ < 0) {
        if (const auto toTake = sleepToTakeMs(waitingFrames)) {
            return *toTake;
        }
    }
    const std::int64_t waitingMs = waitingFrames * 1000 / sampleRate_;
    std::int64_t sleep =
        endMark_ >= 0 ? (endMark_ - played) * 1000 / sampleRate_ : std::min(waitingMs / 2, deviceBlockMs_);
    if (decoder_ != nullptr) {
        // The heard position jumps by a device block at each take, so the time a step is due is a guess that may
        // come before the take that brings it. A step that was due and is not heard yet comes with the next take,
        // at most one block away, rather than in ever smaller sleeps towards it.
        const std::int64_t heard = heardMs(waitingFrames);
        const std::int64_t step = heard / POSITION_STEP_MS;
        const std::int64_t untilStep = step == aimed ? deviceBlockMs_ : POSITION_STEP_MS - heard % POSITION_STEP_MS;
        if (untilStep <= sleep) {
            sleep = untilStep;
            aimedStep_ = step;
        }
    }
    return std::max<std::int64_t>(sleep, 1);
}

std::optional<std::int64_t> DecoderPump::sleepToTakeMs(std::int64_t waitingFrames) const {
    const std::optional<std::int64_t> lastTakeMs = takes_.lastMs();
    if (!lastTakeMs || decoder_ == nullptr) {
        return std::nullopt;
    }
    // Counted from the last take: the last take after which QUEUED_FLOOR_MS still waits, so that what waits when
    // the loop wakes covers a wake-up that late (in a ring too small for that, the next take). A position step the
    // takes in between bring is reported then, at most that many blocks after it was first heard (a block or two,
    // within POSITION_LATE_MS): a wake-up of its own for each step would cost the machine a third more wake-ups
    // for a difference nobody sees in a time shown to the second.
    const std::int64_t block = deviceBlockFrames_;
    const std::int64_t floorFrames = QUEUED_FLOOR_MS * sampleRate_ / 1000;
    const std::int64_t takes =
        std::clamp<std::int64_t>((waitingFrames - floorFrames) / block, 1, 1 + POSITION_LATE_MS / deviceBlockMs_);
    const std::int64_t now = decoderThread_->clock().nowMs();
    std::int64_t at = *lastTakeMs + (takes * block * 1000 + sampleRate_ - 1) / sampleRate_ + TAKE_MARGIN_MS;
    if (at <= now) {
        // The device is late, or paused since its last take: from then on, a take a block.
        at += ((now - at) / deviceBlockMs_ + 1) * deviceBlockMs_;
    }
    return at - now;
}

void DecoderPump::fillStep() {
    onDecoderThread("fillStep");
    // One chain at a time: a step runs only as the chain's next step, never beside a sleep still due.
    assert(filling_ && !sleepUntilMs_);
    const AtExit check{[this] { checkInvariants(); }};
    try {
        if (!active_ || decoder_ == nullptr) {
            filling_ = false;
            return;
        }
        watchDevice();
        if (endMark_ < 0) {
            // Chunk after chunk while the ring has room. The decoder thread runs nothing but this pump, so going
            // on here instead of queueing the next step changes nothing anyone sees, as long as a waiting command
            // or a shutdown still gets its turn after the chunk in hand.
            // The room is asked for once and used chunk by chunk; once it is used up it is asked for again, as
            // the device may have played more meanwhile.
            native::RingSpans room{};
            for (;;) {
                if (room.frames() < chunkFrames_) {
                    room = native::zv_ring_write_spans(ring_, native::zv_ring_space(ring_));
                    if (room.frames() < chunkFrames_) {
                        reportPosition();
                        scheduleStep(sleepMs());
                        return;
                    }
                }
                renderChunk(takeFront(room, chunkFrames_));
                if (decoder_->trackEnded()) {
                    endMark_ = native::zv_ring_written(ring_);
                }
                reportPosition();
                if (endMark_ >= 0 || commandsWaiting_->load(std::memory_order_acquire) > 0 ||
                    liveness_->shutDown.load(std::memory_order_acquire)) {
                    scheduleStep(0);
                    return;
                }
            }
        }
        if (native::zv_ring_read_position(ring_) >= endMark_) {
            active_ = false;
            filling_ = false;
            report_(Ended{generation_});
            return;
        }
        reportPosition();
        scheduleStep(sleepMs());
    } catch (const std::exception& error) {
        active_ = false;
        filling_ = false;
        fail(generation_, error);
    }
}

void DecoderPump::renderChunk(const native::RingSpans& room) {
    // Nothing is published when a render throws, so a failed chunk leaves the ring as it was. A chunk that
    // straddles the ring's end is still one render of the chunk's size (a decoder in a helper renders chunks of
    // that size ahead; a render of another size would drop them).
    // Only a filling pump renders: loaded, not yet at its decoder's end.
    assert(active_ && decoder_ != nullptr && endMark_ < 0);
    if (room.second.empty()) {
        decoder_->render(room.first, static_cast<std::int32_t>(room.first.size()));
    } else {
        wrapped_.resize(room.first.size() + room.second.size());
        decoder_->render(wrapped_, static_cast<std::int32_t>(wrapped_.size()));
        std::copy_n(wrapped_.begin(), room.first.size(), room.first.begin());
        std::copy_n(wrapped_.begin() + static_cast<std::ptrdiff_t>(room.first.size()), room.second.size(),
                    room.second.begin());
    }
    native::zv_ring_commit(ring_, room.frames());
    if (firstChunk_) {
        firstChunk_->end();
        firstChunk_.reset();
    }
}

std::int64_t DecoderPump::heardMs(std::int64_t waitingFrames) const {
    return std::max<std::int64_t>(decoder_->positionMs() - waitingFrames * 1000 / sampleRate_, 0);
}

void DecoderPump::watchDevice() {
    const std::int64_t now = decoderThread_->clock().nowMs();
    if (!native::zv_ring_playing(ring_)) {
        // Paused: the device takes nothing, and waits nothing.
        playingSinceMs_.reset();
        deviceStall_.reset();
        return;
    }
    if (!playingSinceMs_) {
        playingSinceMs_ = now;
    }
    // The last take, or the ring's start of play when the device took nothing since.
    const std::optional<std::int64_t> take = takes_.lastMs();
    const std::int64_t since = std::max(take.value_or(*playingSinceMs_), *playingSinceMs_);
    if (deviceStall_ && since != stallSinceMs_) {
        deviceStall_->endAt(since);
        deviceStall_.reset();
    }
    const bool waiting = native::zv_ring_written(ring_) > native::zv_ring_read_position(ring_);
    if (!deviceStall_ && waiting && now - since >= platform::concurrent::SlowWaits::THRESHOLD_MS) {
        stallSinceMs_ = since;
        deviceStall_.emplace(
            slowWaits_.since(since, loadedName_, "the sound device to take its next block from the ring"));
    }
}

void DecoderPump::reportPosition() {
    onDecoderThread("reportPosition");
    const std::int64_t ms = heardMs(native::zv_ring_written(ring_) - native::zv_ring_read_position(ring_));
    if (lastReported_ / POSITION_STEP_MS != ms / POSITION_STEP_MS) {
        lastReported_ = ms;
        report_(Position{generation_, ms});
    }
}

void DecoderPump::onDecoderThread(const char* what) const {
    platform::concurrent::assertOn(*decoderThread_, what);
}

void DecoderPump::checkInvariants() const {
    // Filling needs a decoder, and an open decoder has the file it was opened on. The end mark counts frames
    // written, so it lies at or behind the ring's write count. A chain that sleeps is a chain.
    assert(!active_ || decoder_ != nullptr);
    assert(decoder_ == nullptr || (loadedId_.has_value() && loadedBytes_ != nullptr));
    assert(endMark_ >= -1 && endMark_ <= native::zv_ring_written(ring_));
    assert(!sleepUntilMs_ || filling_);
}

}  // namespace orv::playback::linux
