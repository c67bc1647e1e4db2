#include "feature/library/TrackRow.hpp"

#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelRowActions.hpp"
#include "design/format/PlaybackTime.hpp"
#include "feature/library/LibraryScreen.hpp"
#include "feature/library/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::library {

namespace component = design::component;
using ui::foundation::stringResource;
using ui::layout::Modifier;

void TrackRow(const TrackRowItem& item, std::function<void()> onClick, std::function<void()> onToggleFavorite,
              std::function<void()> onTogglePlaylist, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const std::string title =
        item.title ? *item.title : stringResource(Res::string::track_placeholder(), item.position);
    std::optional<std::string> suffix;
    if (item.lengthMs)
        suffix = " · " + design::format::formatPlaybackTime(*item.lengthMs);
    component::OrvelListItem(
        title, std::move(onClick), {},
        {.subtitle = item.gameTitle,
         .selected = item.isCurrent,
         .leading =
             [&artwork = item.artwork] {
                 component::OrvelArtwork(artwork, Modifier().size(component::ArtworkThumbnailSize::width,
                                                                  component::ArtworkThumbnailSize::height));
             },
         .trailing = rowActions(
             item.isFavorite, std::move(onToggleFavorite), std::move(onTogglePlaylist),
             item.inPlaylist ? component::OrvelPlaylistAction::TAKE_OUT : component::OrvelPlaylistAction::ADD),
         .subtitleSuffix = suffix});
}

}  // namespace orv::feature::library
