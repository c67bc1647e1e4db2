// Design note: EnginePlaybackController
//
// Everything runs on the main thread: the commands, the engine reports and every task the controller launches
// in its main scope. The blocking collaborators (resolver, file loader, length probe, stores) run on the IO
// dispatcher through withContext and come back to main, so no field is ever touched off the main thread.
//
// Status (status_):
//   IDLE      --load()-------------------------> BUFFERING   (setQueue with items, play from IDLE/ENDED, a skip
//                                                             that moved, a track end that goes on)
//   BUFFERING --Loaded of this generation------> READY       (unless a seek is under way)
//   READY     --seekTo()-----------------------> BUFFERING   (a seek is under way: seeksUnderWay_ > 0)
//   BUFFERING --Sought of the last seek--------> READY       (the track is loaded and no seek is under way)
//   any       --Ended, nothing follows---------> ENDED       (onTrackEnded)
//   any       --fail() of this generation------> IDLE        (load failure, Failed report)
//   any       --stopEngine()-------------------> IDLE        (stop, setQueue with no items, load without item)
//
// The load generation (generation_) grows at every load() and stopEngine(). A load task, an engine load, a
// seek and every track report carry it; loadSteps() checks it before it hands the track to the engine, fail()
// and onReport() drop what belongs to another generation.
//
// A seek may take the engine seconds (a file it can only play up to the target). From seekTo() until the engine
// reports the last seek under way as Sought, the status is BUFFERING and the position the target: the engine's
// Position and Ended reports of this generation meanwhile tell of the sound before the seek and are dropped, and
// Loaded only marks the track loaded (trackLoaded_). After it the position never goes below where the last seek
// landed (seekFloorMs_), so it runs on from the target and never back.
//
// The engine is made on first use (engine()), from the first engine call or load task, and gets onReport as
// its listener then; withEngine() runs engine calls as tasks of the scope, in the order they were issued.
// publish() builds the PlayerState from the fields and activates or deactivates the engine when playWhenReady_
// changed. What is kept between launches goes through KeptPlayback (kept_): the queue after every change of it
// and its index after every move, the play modes after every mode command; both are restored once at
// construction (restoreModes, restoreKeptQueue). A kept queue whose lookup fails, or finds nothing before the
// catalog was seen answering, is looked up again once the catalog answers (catalogUnready false; a failure the
// catalog does not own to waits a growing delay first), until it resolves, a lookup on an answering catalog finds none,
// or the user sets a queue of their own.

#include "playback/player/EnginePlaybackController.hpp"

#include <algorithm>
#include <cassert>
#include <set>
#include <stdexcept>

#include "core/model/PlayedLength.hpp"
#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/First.hpp"
#include "platform/concurrent/ThreadAffinity.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "platform/lang/DistinctInOrder.hpp"
#include "platform/lang/Overloaded.hpp"
#include "platform/log/ProcessLog.hpp"
#include "playback/api/AudioDecodeException.hpp"

namespace orv::playback::player {

namespace concurrent = platform::concurrent;
using concurrent::Task;
using concurrent::withContext;

namespace {
// The delays between lookups of a kept queue while the catalog cannot be read: the first, then twice as long each
// time up to the longest.
constexpr std::int64_t RESTORE_RETRY_FIRST_MS = 500;
constexpr std::int64_t RESTORE_RETRY_LONGEST_MS = 8000;
}  // namespace

EnginePlaybackController::EnginePlaybackController(concurrent::Scope& scope, Collaborators collaborators)
    : scope_(scope),
      with_(std::move(collaborators)),
      io_(with_.io ? with_.io : concurrent::Dispatchers::io()),
      slowWaits_(with_.log, io_->clock()),
      kept_(scope, io_, with_.modeStore, with_.queueStore),
      queue_(with_.random ? with_.random : queue::defaultRandomSource()),
      state_(api::PlayerState{}) {
    if (kept_.keepsModes())
        scope_.launch(restoreModes());
    if (kept_.keepsQueue())
        restoreJob_ = scope_.launch(restoreKeptQueue());
}

concurrent::StateFlow<api::PlayerState> EnginePlaybackController::state() const {
    return state_.asStateFlow();
}

// ---- Commands ----

void EnginePlaybackController::setQueue(std::vector<api::PlaybackItem> items, std::int32_t startIndex, bool play) {
    onMainThread("setQueue");
    queueSet_ = true;
    const bool hasItems = !items.empty();
    queue_.setItems(std::move(items), startIndex);
    keepQueue();
    playWhenReady_ = play && hasItems;
    if (hasItems) {
        load(0);
    } else {
        stopEngine();
    }
    describe(queue_.items());
    if (playWhenReady_)
        resumeEngine(AfterResume::NOTHING);
}

void EnginePlaybackController::play() {
    onMainThread("play");
    if (queue_.items().empty())
        return;
    resumeAfterInterruption_ = false;
    playWhenReady_ = true;
    switch (status_) {
        case api::PlaybackStatus::IDLE:
            load(positionMs_);
            break;
        case api::PlaybackStatus::BUFFERING:
        case api::PlaybackStatus::READY:
            publish();
            break;
        case api::PlaybackStatus::ENDED:
            queue_.skipTo(queue_.playOrder().front());
            load(0);
            break;
    }
    resumeEngine(AfterResume::PLAY_IF_READY);
}

void EnginePlaybackController::pause() {
    onMainThread("pause");
    resumeAfterInterruption_ = false;
    playWhenReady_ = false;
    publish();
    withEngine([](PlayerEngine& engine) { engine.setPlaying(false); });
}

void EnginePlaybackController::stop() {
    onMainThread("stop");
    stopEngine();
}

void EnginePlaybackController::seekTo(std::int64_t positionMs) {
    onMainThread("seekTo");
    if (!timing_)
        return;
    if (status_ != api::PlaybackStatus::READY && status_ != api::PlaybackStatus::BUFFERING)
        return;
    const api::TrackTiming timing = *timing_;
    const std::int64_t clamped = std::clamp<std::int64_t>(positionMs, 0, timing.lengthMs + timing.fadeMs);
    positionMs_ = clamped;
    status_ = api::PlaybackStatus::BUFFERING;
    ++seeksUnderWay_;
    publish();
    const std::int32_t generation = generation_;
    withEngine([generation, clamped, timing](PlayerEngine& engine) {
        engine.seek(generation, clamped, timing.lengthMs, timing.fadeMs);
    });
}

void EnginePlaybackController::skipToNext() {
    onMainThread("skipToNext");
    if (queue_.next())
        load(0);
}

void EnginePlaybackController::skipToPrevious() {
    onMainThread("skipToPrevious");
    // Past 3 s the track restarts; at exactly 3000 ms it counts as near the start.
    if (positionMs_ > 3000 || !queue_.hasPrevious()) {
        seekTo(0);
        return;
    }
    if (queue_.previous())
        load(0);
}

void EnginePlaybackController::skipToIndex(std::int32_t index) {
    onMainThread("skipToIndex");
    if (queue_.skipTo(index))
        load(0);
}

void EnginePlaybackController::setRepeatMode(api::RepeatMode mode) {
    onMainThread("setRepeatMode");
    queue_.setRepeat(mode);
    publish();
    saveModes();
}

void EnginePlaybackController::setShuffleEnabled(bool enabled) {
    onMainThread("setShuffleEnabled");
    if (enabled != queue_.shuffle()) {
        queue_.setShuffle(enabled);
        if (!queue_.items().empty())
            queue_.rebuildPlayOrder(queue_.currentIndex());
    }
    publish();
    saveModes();
}

// ---- Publishing and the engine ----

void EnginePlaybackController::publish() {
    onMainThread("publish");
    api::PlayerState next;
    next.status = status_;
    next.playWhenReady = playWhenReady_;
    next.queue.reserve(queue_.items().size());
    for (const auto& item : queue_.items()) {
        const auto found = described_.find(item.id);
        next.queue.push_back(found != described_.end() ? found->second : item);
    }
    next.currentIndex = queue_.currentIndex();
    next.positionMs = positionMs_;
    if (timing_)
        next.durationMs = timing_->lengthMs + timing_->fadeMs;
    next.repeatMode = queue_.repeat();
    next.shuffleEnabled = queue_.shuffle();
    if (queue_.shuffle())
        next.playOrder = queue_.playOrder();
    next.error = error_;
    checkInvariants();
    state_.setValue(std::move(next));

    if (playWhenReady_ != engineActive_) {
        engineActive_ = playWhenReady_;
        const bool active = engineActive_;
        withEngine([active](PlayerEngine& engine) { engine.setActive(active); });
    }
}

EnginePlaybackController::~EnginePlaybackController() {
    // A kept queue may still wait for the catalog.
    if (restoreJob_)
        restoreJob_->cancel();
    if (engine_)
        engine_->setReportListener([](const EngineReport&) {});
}

PlayerEngine& EnginePlaybackController::engine() {
    engineStarted_ = true;
    if (!engine_) {
        std::shared_ptr<PlayerEngine> created = with_.engineProvider();
        assert(created);
        created->setReportListener([this](const EngineReport& report) { onReport(report); });
        engine_ = std::move(created);
    }
    return *engine_;
}

void EnginePlaybackController::withEngine(std::function<void(PlayerEngine&)> operation) {
    engineStarted_ = true;
    scope_.launch(runOnEngine(std::move(operation)));
}

Task<void> EnginePlaybackController::runOnEngine(std::function<void(PlayerEngine&)> operation) {
    operation(engine());
    co_return;
}

void EnginePlaybackController::resumeEngine(AfterResume after) {
    engineStarted_ = true;
    scope_.launch(runResume(after));
}

Task<void> EnginePlaybackController::runResume(AfterResume after) {
    PlayerEngine& target = engine();
    co_await target.resume();
    if (after == AfterResume::PLAY_IF_READY && status_ == api::PlaybackStatus::READY)
        target.setPlaying(true);
}

// ---- Loading ----

void EnginePlaybackController::nextGeneration() {
    // A 32-bit counter that may wrap after four billion loads; only equality matters.
    generation_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(generation_) + 1u);
}

void EnginePlaybackController::load(std::int64_t startMs) {
    if (loadJob_)
        loadJob_->cancel();
    const std::int32_t index = queue_.currentIndex();
    if (index < 0) {
        stopEngine();
        return;
    }
    api::PlaybackItem item = queue_.items()[static_cast<std::size_t>(index)];
    kept_.keepIndex(index);
    nextGeneration();
    forgetSeeks();
    const std::int32_t generation = generation_;
    status_ = api::PlaybackStatus::BUFFERING;
    positionMs_ = startMs;
    timing_.reset();
    error_.reset();
    publish();
    withEngine([](PlayerEngine& engine) { engine.setPlaying(false); });
    loadJob_ = scope_.launch(loadTask(generation, std::move(item), startMs));
}

Task<void> EnginePlaybackController::loadTask(std::int32_t generation, api::PlaybackItem item, std::int64_t startMs) {
    std::optional<api::PlaybackError> failure;
    try {
        co_await loadSteps(generation, item, startMs);
    } catch (const std::exception& e) {
        const std::string message = e.what();
        failure = api::PlaybackError{message.empty() ? "Could not load " + item.id : message, api::failureKindOf(e)};
    }
    if (failure)
        fail(generation, *failure);
}

Task<void> EnginePlaybackController::loadSteps(std::int32_t generation, api::PlaybackItem item, std::int64_t startMs) {
    const std::string id = item.id;
    auto resolver = with_.resolver;
    // Each blocking step waits for a thread of the IO pool as well, behind whatever else the program does there.
    auto finding =
        slowWaits_.begin("\"" + item.metadata.title + "\" (" + id + ")", "the catalog to find the track's file");
    std::optional<api::ResolvedPlaybackItem> resolved =
        co_await withContext(io_, [resolver, id] { return resolver->resolve(id); });
    finding.end();
    if (!resolved) {
        fail(generation, api::PlaybackError{"Nothing to play for " + id, api::FailureKind::NO_FILE});
        co_return;
    }
    const auto known = described_.find(id);
    if (known == described_.end() || !(known->second == resolved->item)) {
        described_.insert_or_assign(id, resolved->item);
        publish();
    }

    const std::string sourceId = resolved->source.id;
    SourceBytes bytes;
    if (loadedBytes_ && loadedSourceId_ == sourceId) {
        bytes = loadedBytes_;
    } else {
        auto loader = with_.sourceLoader;
        const api::AudioSourceRef source = resolved->source;
        auto reading = slowWaits_.begin(resolved->source.uri, "the file to be read");
        bytes = co_await withContext(
            io_, [loader, source] { return std::make_shared<const std::vector<std::uint8_t>>(loader->load(source)); });
        reading.end();
    }

    std::optional<std::int64_t> probed;
    if (!resolved->lengthMs && with_.trackLength) {
        auto trackLength = with_.trackLength;
        const std::int32_t track = resolved->trackIndex;
        auto probing = slowWaits_.begin(resolved->source.uri, "the file's own length (a probe of the whole file)");
        probed = co_await withContext(io_, [trackLength, bytes, track] { return trackLength(*bytes, track); });
        probing.end();
    }

    // Taken now, so a changed default applies from the next load on; its checks may fail the load.
    const api::TimingPolicy policy = with_.timingPolicy();
    std::int64_t lengthMs = policy.defaultLengthMs();
    if (resolved->lengthMs && *resolved->lengthMs >= 1) {
        lengthMs = *resolved->lengthMs;
    } else if (probed && *probed >= 1) {
        lengthMs = *probed;
    }
    const std::int64_t fadeMs = core::model::fadeOf(resolved->fadeMs, policy.defaultFadeMs());

    PlayerEngine& target = engine();
    if (generation != generation_)
        co_return;
    // Only the engine's reports of this generation could have moved it on, and the engine has not had it yet.
    assert(status_ == api::PlaybackStatus::BUFFERING);
    const bool sameFile = loadedSourceId_ == sourceId;
    target.load(generation, sourceId, sameFile ? nullptr : bytes, resolved->trackIndex, startMs, lengthMs, fadeMs,
                resolved->source.uri);
    loadedSourceId_ = sourceId;
    loadedBytes_ = bytes;
    timing_ = api::TrackTiming{lengthMs, fadeMs};
    publish();
}

void EnginePlaybackController::fail(std::int32_t generation, const api::PlaybackError& error) {
    if (generation != generation_)
        return;
    // The screens tell the user in plain words; the log keeps the technical reason.
    const std::int32_t index = queue_.currentIndex();
    const std::string subject = index >= 0 && static_cast<std::size_t>(index) < queue_.items().size()
                                    ? queue_.items()[static_cast<std::size_t>(index)].id
                                    : std::string("The track");
    (with_.log ? *with_.log : platform::log::processLog()).warn(subject + " could not be played: " + error.message);
    forgetSeeks();
    status_ = api::PlaybackStatus::IDLE;
    playWhenReady_ = false;
    error_ = error;
    publish();
    withEngine([](PlayerEngine& engine) { engine.setPlaying(false); });
}

void EnginePlaybackController::stopEngine() {
    if (loadJob_)
        loadJob_->cancel();
    nextGeneration();
    forgetSeeks();
    status_ = api::PlaybackStatus::IDLE;
    resumeAfterInterruption_ = false;
    playWhenReady_ = false;
    positionMs_ = 0;
    timing_.reset();
    loadedSourceId_.reset();
    loadedBytes_.reset();
    publish();
    if (engineStarted_)
        withEngine([](PlayerEngine& engine) { engine.stop(); });
}

// ---- Descriptions ----

void EnginePlaybackController::describe(const std::vector<api::PlaybackItem>& items) {
    if (describeJob_)
        describeJob_->cancel();
    std::set<std::string> held;
    for (const auto& item : items)
        held.insert(item.id);
    std::erase_if(described_, [&held](const auto& entry) { return !held.contains(entry.first); });

    const std::int32_t current = queue_.currentIndex();
    const std::optional<std::string> currentId =
        current >= 0 ? std::optional(queue_.items()[static_cast<std::size_t>(current)].id) : std::nullopt;
    std::vector<std::string> pending;
    for (auto& id : platform::lang::distinctInOrder(items, &api::PlaybackItem::id)) {
        if (id == currentId)
            continue;
        if (described_.contains(id))
            continue;
        pending.push_back(std::move(id));
    }
    if (pending.empty())
        return;
    describeJob_ = scope_.launch(describeTask(std::move(pending), false));
}

void EnginePlaybackController::describeAnew() {
    onMainThread("describeAnew");
    if (describeAnewJob_)
        describeAnewJob_->cancel();
    std::vector<std::string> ids = platform::lang::distinctInOrder(queue_.items(), &api::PlaybackItem::id);
    if (ids.empty())
        return;
    describeAnewJob_ = scope_.launch(describeTask(std::move(ids), true));
}

Task<void> EnginePlaybackController::describeTask(std::vector<std::string> ids, bool onlyIdsStillQueued) {
    auto resolver = with_.resolver;
    std::vector<std::optional<api::ResolvedPlaybackItem>> results;
    bool failed = false;
    try {
        results = co_await withContext(io_, [resolver, ids] { return resolver->resolveAll(ids); });
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed)
        co_return;
    std::set<std::string> queued;
    if (onlyIdsStillQueued) {
        for (const auto& item : queue_.items())
            queued.insert(item.id);
    }
    const std::size_t count = std::min(results.size(), ids.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!results[i])
            continue;
        if (onlyIdsStillQueued && !queued.contains(ids[i]))
            continue;
        described_.insert_or_assign(ids[i], results[i]->item);
    }
    publish();
}

// ---- Kept queue and play modes ----

void EnginePlaybackController::keepQueue() {
    if (!kept_.keepsQueue())
        return;
    std::vector<std::string> ids;
    ids.reserve(queue_.items().size());
    for (const auto& item : queue_.items())
        ids.push_back(item.id);
    kept_.keepQueue(std::move(ids), queue_.currentIndex());
}

void EnginePlaybackController::saveModes() {
    kept_.saveModes(api::PlaybackModes{queue_.repeat(), queue_.shuffle()});
}

Task<void> EnginePlaybackController::restoreModes() {
    const api::PlaybackModes modes = co_await kept_.loadModes();
    queue_.setRepeat(modes.repeatMode);
    if (modes.shuffleEnabled != queue_.shuffle()) {
        queue_.setShuffle(modes.shuffleEnabled);
        if (!queue_.items().empty())
            queue_.rebuildPlayOrder(queue_.currentIndex());
    }
    publish();
}

Task<void> EnginePlaybackController::restoreKeptQueue() {
    const std::optional<api::SavedQueue> kept = co_await kept_.loadQueue();
    // The user set a queue while the store was read (what was read may be that queue): the user's queue wins,
    // and nothing kept is looked up.
    if (!kept || queueSet_)
        co_return;

    auto resolver = with_.resolver;
    const std::vector<std::string> ids = kept->itemIds;
    std::optional<std::vector<std::optional<api::ResolvedPlaybackItem>>> resolved;
    // A catalog that cannot be read at launch (locked by another program, read-only, the disk full, being rebuilt)
    // is asked again until it answers, so the kept queue comes back in the same session. A lookup that finds none
    // of the ids is taken as the catalog's answer only when it began on a catalog seen answering: the first may
    // have read a file made anew for damage under it (at its own open, by its own reads or beside them), whose
    // rebuild may even have ended before the lookup returned.
    bool answeringBefore = false;
    std::int64_t retryMs = 0;
    for (;;) {
        try {
            resolved = co_await withContext(io_, [resolver, ids] { return resolver->resolveAll(ids); });
        } catch (const std::exception&) {
            resolved.reset();
        }
        // The user set a queue while the catalog was read.
        if (queueSet_)
            co_return;
        if (resolved && (answeringBefore ||
                         std::any_of(resolved->begin(), resolved->end(), [](const auto& entry) { return entry; })))
            break;
        // A failure in a catalog that says nothing of it is asked again later.
        if (!resolved && !(with_.catalogUnready && co_await concurrent::first(*with_.catalogUnready))) {
            retryMs = retryMs == 0 ? RESTORE_RETRY_FIRST_MS : std::min(retryMs * 2, RESTORE_RETRY_LONGEST_MS);
            co_await concurrent::delay(retryMs);
        }
        co_await untilCatalogAnswers();
        if (queueSet_)
            co_return;
        answeringBefore = true;
    }

    std::vector<api::PlaybackItem> collected;
    std::optional<std::int32_t> start;
    for (std::size_t i = 0; i < resolved->size(); ++i) {
        const auto& entry = (*resolved)[i];
        if (!entry)
            continue;
        if (!start && static_cast<std::int64_t>(i) >= kept->index)
            start = static_cast<std::int32_t>(collected.size());
        collected.push_back(entry->item);
        described_.insert_or_assign(entry->item.id, entry->item);
    }
    if (collected.empty())
        co_return;
    queue_.setItems(std::move(collected), start.value_or(0));
    kept_.restoredAt(queue_.currentIndex());
    publish();
}

Task<void> EnginePlaybackController::untilCatalogAnswers() {
    if (with_.catalogUnready)
        (void)co_await concurrent::first(*with_.catalogUnready, [](bool waiting) { return !waiting; });
}

// ---- Engine reports ----

void EnginePlaybackController::onReport(const EngineReport& report) {
    onMainThread("onReport");
    std::visit(platform::lang::Overloaded{
                   [this](const reports::Interrupted&) {
                       if (!playWhenReady_)
                           return;
                       resumeAfterInterruption_ = false;
                       playWhenReady_ = false;
                       publish();
                       withEngine([](PlayerEngine& engine) { engine.setPlaying(false); });
                       resumeAfterInterruption_ = true;
                   },
                   [this](const reports::Resumed&) {
                       if (resumeAfterInterruption_)
                           play();
                   },
                   [this](const reports::OutputLost&) {
                       if (!playWhenReady_)
                           return;
                       resumeAfterInterruption_ = false;
                       playWhenReady_ = false;
                       publish();
                       withEngine([](PlayerEngine& engine) { engine.setPlaying(false); });
                   },
                   [this](const reports::Loaded& loaded) {
                       if (loaded.generation != generation_)
                           return;
                       // The load of this generation made it BUFFERING; its failure and its end come after this.
                       assert(status_ == api::PlaybackStatus::BUFFERING || status_ == api::PlaybackStatus::READY);
                       trackLoaded_ = true;
                       if (seeksUnderWay_ == 0)
                           becomeReady();
                   },
                   [this](const reports::Position& position) {
                       if (position.generation != generation_ || seeksUnderWay_ > 0)
                           return;
                       positionMs_ = std::max(position.positionMs, seekFloorMs_);
                       publish();
                   },
                   [this](const reports::Sought& sought) {
                       if (sought.generation != generation_ || seeksUnderWay_ == 0)
                           return;
                       if (--seeksUnderWay_ > 0)
                           return;
                       // The engine has the track: it reported Loaded before it took the seek.
                       seekFloorMs_ = sought.positionMs;
                       positionMs_ = sought.positionMs;
                       becomeReady();
                   },
                   [this](const reports::Ended& ended) {
                       if (ended.generation != generation_ || seeksUnderWay_ > 0)
                           return;
                       onTrackEnded();
                   },
                   [this](const reports::Failed& failed) {
                       if (failed.generation != generation_)
                           return;
                       fail(failed.generation, api::PlaybackError{failed.message, failed.kind});
                   },
               },
               report);
}

void EnginePlaybackController::becomeReady() {
    trackLoaded_ = true;
    status_ = api::PlaybackStatus::READY;
    publish();
    if (playWhenReady_)
        withEngine([](PlayerEngine& engine) { engine.setPlaying(true); });
}

void EnginePlaybackController::forgetSeeks() {
    seeksUnderWay_ = 0;
    seekFloorMs_ = 0;
    trackLoaded_ = false;
}

void EnginePlaybackController::onTrackEnded() {
    switch (queue_.advanceOnCompletion()) {
        case queue::QueueCompletion::ADVANCED:
        case queue::QueueCompletion::REPEAT_CURRENT:
            load(0);
            return;
        case queue::QueueCompletion::ENDED:
            status_ = api::PlaybackStatus::ENDED;
            playWhenReady_ = false;
            if (timing_)
                positionMs_ = timing_->lengthMs + timing_->fadeMs;
            publish();
            withEngine([](PlayerEngine& engine) { engine.setPlaying(false); });
            return;
    }
}

void EnginePlaybackController::checkInvariants() const {
    // Every change of the fields ends in publish(), which checks them here: a loading or loaded track is the
    // queue's current item, and only a track being loaded or played may be waited on to play.
    const bool loading = status_ == api::PlaybackStatus::BUFFERING || status_ == api::PlaybackStatus::READY;
    assert(!loading || queue_.currentIndex() >= 0);
    assert(!playWhenReady_ || loading);
    assert(positionMs_ >= 0);
    // A seek under way keeps the track BUFFERING, and a READY track is loaded.
    assert(seeksUnderWay_ == 0 || status_ == api::PlaybackStatus::BUFFERING);
    assert(status_ != api::PlaybackStatus::READY || trackLoaded_);
    (void)loading;
}

void EnginePlaybackController::onMainThread(const char* what) const {
    platform::concurrent::assertOn(*scope_.dispatcher(), what);
}

}  // namespace orv::playback::player
