#include "design/component/OrvelFavoriteButton.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/resources/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

void OrvelFavoriteButton(bool isFavorite, std::function<void()> onClick, const ui::layout::Modifier& modifier,
                         ui::unit::Dp iconSize, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    namespace strings = resources::Res::string;
    OrvelIconButton(
        isFavorite ? PixelIcons::Heart() : PixelIcons::HeartOutline(),
        ui::foundation::stringResource(isFavorite ? strings::action_remove_favorite() : strings::action_add_favorite()),
        std::move(onClick), modifier, {.selected = isFavorite, .iconSize = iconSize});
}

}  // namespace orv::design::component
