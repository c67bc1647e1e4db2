#pragma once

#include "core/apps/AppActions.hpp"
#include "core/apps/MorvaneAppsRepository.hpp"
#include "feature/apps/AppsModel.hpp"
#include "platform/concurrent/Channel.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Job.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "ui/lifecycle/ViewModel.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orv::feature::apps {

// The apps screen's state: the maker's apps list as rows, the confirmation of a download and the notices; it opens
// apps and links through the platform and pauses playback when another app starts. Built with the list the
// repository kept (READY at once) or without one (LOADING), and loads the list at once either way; where the build
// names no server for the list (the repository is not offered) it is NOT_OFFERED and never loads.
// Thread affinity: the main thread; `state` from any thread.
class AppsViewModel final : public ui::lifecycle::ViewModel {
  public:
    static constexpr std::size_t EFFECTS_CAPACITY = 64;

    // `main`: the dispatcher of the model's store; `io`: where the list is loaded; `pause`: pauses playback.
    AppsViewModel(std::shared_ptr<core::apps::MorvaneAppsRepository> repository,
                  std::shared_ptr<core::apps::AppActions> actions, std::function<void()> pause,
                  platform::concurrent::DispatcherPtr main, platform::concurrent::DispatcherPtr io);

    platform::concurrent::StateFlow<AppsState> state() const { return state_; }
    // Each effect reaches one collector once.
    platform::concurrent::Flow<AppsEffect> effects() const { return effects_.receiveAsFlow(); }

    void onIntent(const AppsIntent& intent);

  private:
    void load();
    void openLink(const std::optional<std::string>& url);
    void act(const AppRow& row);

    std::shared_ptr<core::apps::MorvaneAppsRepository> repository_;
    std::shared_ptr<core::apps::AppActions> actions_;
    std::function<void()> pause_;
    platform::concurrent::DispatcherPtr io_;
    platform::concurrent::MutableStateFlow<AppsState> state_;
    platform::concurrent::Channel<AppsEffect> effects_{EFFECTS_CAPACITY};
    platform::concurrent::JobPtr loadJob_;
};

}  // namespace orv::feature::apps
