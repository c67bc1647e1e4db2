#include "design/theme/DesignFont.hpp"

#include <memory>

#include "platform/errors/StateError.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/foundation/TextServices.hpp"

namespace orv::design::theme {

std::string loadDesignFont(const ui::resources::FontResource& font) {
    std::shared_ptr<ui::foundation::TextServices> services;
    try {
        services = ui::foundation::LocalTextServices.current();
    } catch (const platform::errors::StateError&) {
        return {};
    }
    auto lookup = ui::foundation::LocalResourceLookup.current();
    if (!services || !lookup)
        return {};
    if (!services->fonts().load(font, *lookup, ui::foundation::LocalResourceEnvironment.current()))
        return {};
    return font.id;
}

}  // namespace orv::design::theme
