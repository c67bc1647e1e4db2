#include "linux/ApplyLinuxLanguage.hpp"

#include "ui/foundation/StringResources.hpp"
#include "ui/resources/ResourceEnvironment.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::linux {

namespace {

// The code the last composition applied; none before the first.
struct AppliedCode {
    bool applied = false;
    std::optional<std::string> code{};
};

}  // namespace

void ApplyLinuxLanguage(LinuxLanguage& language, const std::optional<std::string>& code,
                        const std::function<void()>& content) {
    auto& applied = ui::runtime::remember([] { return AppliedCode{}; });
    if (!applied.applied || applied.code != code) {
        applied = {true, code};
        language.apply(code);
    }
    auto environment = ui::resources::environmentForTag(language.language().value());
    // Keep what the surrounding environment says of the theme and density.
    const auto outer = ui::foundation::LocalResourceEnvironment.current();
    environment.darkTheme = outer.darkTheme;
    environment.density = outer.density;
    ui::runtime::CompositionLocalProvider({ui::foundation::LocalResourceEnvironment.provides(environment)},
                                          [&] { ui::runtime::key(code, content); });
}

}  // namespace orv::linux
