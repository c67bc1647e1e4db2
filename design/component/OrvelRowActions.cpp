#include "design/component/OrvelRowActions.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelFavoriteButton.hpp"
#include "design/resources/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

using ui::layout::Modifier;
using namespace ui::unit::literals;

void OrvelPlaylistButton(OrvelPlaylistAction action, std::function<void()> onClick,
                         const ui::layout::Modifier& modifier, std::optional<ui::unit::Dp> iconSize,
                         const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    namespace strings = resources::Res::string;
    const PixelIcon* icon = nullptr;
    ui::unit::Dp size = 16_dp;
    switch (action) {
        case OrvelPlaylistAction::ADD:
            icon = &PixelIcons::Plus();
            break;
        case OrvelPlaylistAction::TAKE_OUT:
            icon = &PixelIcons::Minus();
            break;
        case OrvelPlaylistAction::REMOVE:
            icon = &PixelIcons::Close();
            size = 20_dp;
            break;
    }
    const std::string description =
        ui::foundation::stringResource(action == OrvelPlaylistAction::ADD ? strings::action_add_to_playlist()
                                                                          : strings::action_remove_from_playlist());
    OrvelIconButton(*icon, description, std::move(onClick), modifier,
                    {.selected = action == OrvelPlaylistAction::TAKE_OUT, .iconSize = iconSize.value_or(size)});
}

void OrvelRowActions(bool isFavorite, std::function<void()> onToggleFavorite, OrvelPlaylistAction playlistAction,
                     std::function<void()> onPlaylistClick, const ui::layout::Modifier& modifier,
                     const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    ui::layout::Row(modifier, [&] {
        OrvelFavoriteButton(isFavorite, std::move(onToggleFavorite), Modifier().width(RowActionWidth));
        OrvelPlaylistButton(playlistAction, std::move(onPlaylistClick), Modifier().width(RowActionWidth));
    });
}

}  // namespace orv::design::component
