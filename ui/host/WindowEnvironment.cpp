#include "ui/host/WindowEnvironment.hpp"

#include "ui/foundation/SystemTheme.hpp"
#include "ui/lifecycle/LifecycleOwner.hpp"

namespace orv::ui::host {

WindowEnvironment::WindowEnvironment(bool shown, bool focused, input::HapticFeedback& haptics,
                                     platform::concurrent::DispatcherPtr main)
    : lifecycle_(shown, focused), haptics_(haptics), viewModels_(std::move(main)) {}

void WindowEnvironment::provideLocals(const std::function<void()>& content) {
    runtime::CompositionLocalProvider(
        {lifecycle::LocalLifecycleOwner.provides(&lifecycle_.lifecycle()),
         foundation::LocalSystemDarkTheme.provides(dark_), input::LocalBackDispatcher.provides(&back_),
         input::LocalHapticFeedback.provides(&haptics_), lifecycle::LocalViewModelStoreOwner.provides(&viewModels_)},
        content);
}

}  // namespace orv::ui::host
