#include "playback/player/PlaybackHooks.hpp"

#include <future>
#include <optional>
#include <utility>

#include "platform/concurrent/Channel.hpp"
#include "platform/concurrent/FlowOn.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::playback::player {

namespace concurrent = platform::concurrent;

namespace {

// Called on `main` or posted there; waits for the call when posted, so the pack's files go only after it.
void onMain(concurrent::Dispatcher& main, std::function<void()> call) {
    if (main.isCurrent()) {
        call();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    main.post([call = std::move(call), done] {
        call();
        done->set_value();
    });
    finished.get();
}

// What the recorder looks at: the current item's id (none without one) and whether sound is wanted.
using StartKey = std::pair<std::optional<std::string>, bool>;

StartKey startKeyOf(const api::PlayerState& state) {
    const auto current = state.currentItem();
    return {current ? std::optional(current->id) : std::nullopt, state.playWhenReady};
}

concurrent::Task<void> runRecorder(std::shared_ptr<api::PlaybackController> controller,
                                   std::shared_ptr<core::userdata::PlayHistory> history, concurrent::DispatcherPtr main,
                                   concurrent::DispatcherPtr io) {
    // The key is taken and compared on main, where the states are published, so only its changes (a few a track,
    // not every position step) go to io. The collector is called one key at a time, the newest first, so a record
    // finishes before the next key is looked at.
    const auto keys =
        concurrent::flowOn(concurrent::distinctUntilChanged(concurrent::map(controller->state(), startKeyOf)), main);
    auto remembered = std::make_shared<std::optional<std::string>>();
    const auto subscription = keys.collect(io, [remembered, history](const StartKey& key) {
        if (!key.first) {
            remembered->reset();
        } else if (key.second && key.first != *remembered) {
            *remembered = key.first;
            try {
                history->record(*key.first);
            } catch (const std::exception&) {
                concurrent::reportUncaught("the play-history recorder", std::current_exception());
            }
        }
    });
    // Nothing is ever sent: the task waits here, holding the subscription, until its scope is cancelled.
    concurrent::Channel<int> never(1);
    for (;;)
        co_await never.receive();
}

}  // namespace

bool dropQueueIfItHoldsAddOn(const std::shared_ptr<api::PlaybackController>& controller, const std::string& packId,
                             PlayableTrackCatalog& catalog, concurrent::Dispatcher& main) {
    std::vector<std::string> ids;
    for (const auto& item : controller->state().value().queue)
        ids.push_back(item.id);
    if (ids.empty())
        return false;
    const std::string prefix = "addon:" + packId + "/";
    const auto tracks = catalog.getPlayableTracks(ids);
    const bool holdsPack = std::any_of(tracks.begin(), tracks.end(), [&prefix](const auto& track) {
        return track && track->source.location.starts_with(prefix);
    });
    if (!holdsPack)
        return false;
    onMain(main, [controller] { controller->setQueue({}, 0, false); });
    return true;
}

bool dropQueueIfAnyIdStartsWith(const std::shared_ptr<api::PlaybackController>& controller, const std::string& prefix,
                                concurrent::Dispatcher& main) {
    const auto queue = controller->state().value().queue;
    const bool holds = std::any_of(queue.begin(), queue.end(),
                                   [&prefix](const api::PlaybackItem& item) { return item.id.starts_with(prefix); });
    if (!holds)
        return false;
    onMain(main, [controller] { controller->setQueue({}, 0, false); });
    return true;
}

void recordStartedTracks(concurrent::Scope& appScope, std::shared_ptr<api::PlaybackController> controller,
                         std::shared_ptr<core::userdata::PlayHistory> history, concurrent::DispatcherPtr main,
                         concurrent::DispatcherPtr io) {
    appScope.launch(runRecorder(std::move(controller), std::move(history), std::move(main),
                                io ? io : concurrent::Dispatchers::io()));
}

}  // namespace orv::playback::player
