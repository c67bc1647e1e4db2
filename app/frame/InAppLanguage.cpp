#include "app/frame/InAppLanguage.hpp"

#include "ui/foundation/StringResources.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/resources/ResourceEnvironment.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::app::frame {

void InAppLanguage(const platform::concurrent::StateFlow<std::string>& language, const std::function<void()>& content,
                   const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const std::string tag = ui::lifecycle::collectAsState(language).value();
    auto environment = ui::resources::environmentForTag(tag);
    const auto outer = ui::foundation::LocalResourceEnvironment.current();
    environment.darkTheme = outer.darkTheme;
    environment.density = outer.density;
    ui::runtime::CompositionLocalProvider({ui::foundation::LocalResourceEnvironment.provides(environment)},
                                          [&] { ui::runtime::key(tag, content); });
}

}  // namespace orv::app::frame
