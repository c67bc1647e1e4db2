#pragma once

#include <memory>

#include "core/preferences/PreferencesRepository.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "playback/api/PlaybackModeStore.hpp"

namespace orv::playback::player {

// Keeps the repeat rule and the shuffle flag as two preferences, stored together. Keeps no state.
// Blocking: call it on the IO pool.
class PreferencesPlaybackModeStore final : public api::PlaybackModeStore {
  public:
    // `collector` is where the first preferences value is taken while load() waits; it must not be the thread
    // that calls load(). Dispatchers::background() when null.
    explicit PreferencesPlaybackModeStore(std::shared_ptr<core::preferences::PreferencesRepository> preferences,
                                          platform::concurrent::DispatcherPtr collector = nullptr);

    // The modes of the first preferences value (the defaults before anything was stored); blocks until there is
    // one.
    api::PlaybackModes load() override;
    // Returns once the repository has stored both.
    void save(const api::PlaybackModes& modes) override;

  private:
    std::shared_ptr<core::preferences::PreferencesRepository> preferences_;
    platform::concurrent::DispatcherPtr collector_;
};

}  // namespace orv::playback::player
