#include "app/frame/InAppLanguage.hpp"

#include "ui/foundation/StringResources.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/resources/ResourceEnvironment.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SaveableStateHolder.hpp"

namespace orv::app::frame {

void InAppLanguage(const platform::concurrent::StateFlow<std::string>& language, const std::function<void()>& content,
                   const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const std::string tag = ui::lifecycle::collectAsState(language).value();
    auto environment = ui::resources::environmentForTag(tag);
    const auto outer = ui::foundation::LocalResourceEnvironment.current();
    environment.darkTheme = outer.darkTheme;
    environment.density = outer.density;
    // The content of the old tag leaves as that of the new one comes: the holder hands its saved values over.
    const ui::runtime::SaveableStateHolder kept = ui::runtime::rememberSaveableStateHolder();
    ui::runtime::CompositionLocalProvider({ui::foundation::LocalResourceEnvironment.provides(environment)}, [&] {
        ui::runtime::key(tag, [&] { kept.SaveableStateProvider("content", content); });
    });
}

}  // namespace orv::app::frame
