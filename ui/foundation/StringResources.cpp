#include "ui/foundation/StringResources.hpp"

#include <cstdlib>

#include "ui/foundation/SystemLanguage.hpp"
#include "ui/layout/ComposeScene.hpp"

namespace orv::ui::foundation {

const runtime::CompositionLocal<resources::ResourceEnvironment> LocalResourceEnvironment =
    runtime::compositionLocalOf<resources::ResourceEnvironment>([] {
        resources::ResourceEnvironment environment = systemResourceEnvironment(std::getenv);
        environment.density = layout::LocalDensity.current().density;
        return environment;
    });

std::string stringResource(const resources::TextResource& resource,
                           std::span<const resources::FormatArgument> arguments) {
    const auto lookup = LocalResourceLookup.current();
    if (!lookup)
        return resource.key;
    return lookup->stringOf(resource, LocalResourceEnvironment.current(), arguments);
}

std::string pluralStringResource(const resources::PluralResource& resource, std::int64_t quantity,
                                 std::span<const resources::FormatArgument> arguments) {
    const auto lookup = LocalResourceLookup.current();
    if (!lookup)
        return resource.key;
    return lookup->pluralOf(resource, LocalResourceEnvironment.current(), quantity, arguments);
}

}  // namespace orv::ui::foundation
