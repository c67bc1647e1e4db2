#include "playback/player/PreferencesPlaybackModeStore.hpp"

#include <future>

#include "platform/concurrent/ThreadPool.hpp"

namespace orv::playback::player {
PreferencesPlaybackModeStore::PreferencesPlaybackModeStore(
    std::shared_ptr<core::preferences::PreferencesRepository> preferences,
    platform::concurrent::DispatcherPtr collector)
    : preferences_(std::move(preferences)),
      collector_(collector ? std::move(collector) : platform::concurrent::Dispatchers::background()) {}

api::PlaybackModes PreferencesPlaybackModeStore::load() {
    // The collector may be called again before the subscription is dropped: only the first value counts.
    auto result = std::make_shared<std::promise<api::PlaybackModes>>();
    auto taken = std::make_shared<std::once_flag>();
    std::future<api::PlaybackModes> first = result->get_future();
    auto subscription = preferences_->preferences().collect(
        collector_, [result, taken](const core::preferences::UserPreferences& preferences) {
            std::call_once(*taken, [&] {
                result->set_value(api::PlaybackModes{preferences.repeat, preferences.shuffleEnabled});
            });
        });
    return first.get();
}

void PreferencesPlaybackModeStore::save(const api::PlaybackModes& modes) {
    preferences_->setPlaybackModes(modes.repeatMode, modes.shuffleEnabled);
}

}  // namespace orv::playback::player
