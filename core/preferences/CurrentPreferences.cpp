#include "core/preferences/CurrentPreferences.hpp"

#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/StateIn.hpp"

namespace orv::core::preferences {

using core::preferences::UserPreferences;
using namespace platform::concurrent;

CurrentPreferences::CurrentPreferences(std::shared_ptr<core::preferences::PreferencesRepository> repository,
                                       DispatcherPtr dispatcher)
    : scope_("CurrentPreferences", std::move(dispatcher)),
      preferences_(stateIn(
          map(repository->preferences(), [](const UserPreferences& p) { return std::optional<UserPreferences>(p); }),
          scope_, SharingStarted::Eagerly(), std::optional<UserPreferences>())) {}

}  // namespace orv::core::preferences
