#pragma once

#include <memory>
#include <optional>

#include "core/preferences/PreferencesRepository.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "platform/concurrent/ThreadPool.hpp"

namespace orv::core::preferences {

// The settings as last read, for readers that cannot wait: none until the store has been read once, then always
// the latest. Collects on a scope of its own on the background pool from construction on.
// Thread affinity: any thread.
class CurrentPreferences {
  public:
    explicit CurrentPreferences(
        std::shared_ptr<core::preferences::PreferencesRepository> repository,
        platform::concurrent::DispatcherPtr dispatcher = platform::concurrent::Dispatchers::background());

    const platform::concurrent::StateFlow<std::optional<core::preferences::UserPreferences>>& preferences() const {
        return preferences_;
    }

  private:
    platform::concurrent::Scope scope_;
    platform::concurrent::StateFlow<std::optional<core::preferences::UserPreferences>> preferences_;
};

}  // namespace orv::core::preferences
