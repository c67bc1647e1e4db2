#include "feature/library/TrackRow.hpp"

#include "design/component/OrvelRowActions.hpp"
#include "design/component/OrvelTrackRow.hpp"
#include "feature/library/LibraryScreen.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::library {

namespace component = design::component;

void TrackRow(const TrackRowItem& item, std::function<void()> onClick, std::function<void()> onToggleFavorite,
              std::function<void()> onTogglePlaylist, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    component::OrvelTrackRow(
        playback::api::faceOf(item), std::move(onClick), {},
        {.trailing = rowActions(
             item.isFavorite, std::move(onToggleFavorite), std::move(onTogglePlaylist),
             item.inPlaylist ? component::OrvelPlaylistAction::TAKE_OUT : component::OrvelPlaylistAction::ADD)});
}

}  // namespace orv::feature::library
