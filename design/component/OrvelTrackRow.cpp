#include "design/component/OrvelTrackRow.hpp"

#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/format/PlaybackTime.hpp"
#include "design/resources/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

using ui::layout::Modifier;

std::string trackTitle(const std::optional<std::string>& title, std::int32_t position) {
    return title ? *title : ui::foundation::stringResource(resources::Res::string::track_placeholder(), position);
}

void OrvelTrackRow(const core::model::TrackFace& face, std::function<void()> onClick, const Modifier& modifier,
                   const OrvelTrackRowOptions& options, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    std::optional<std::string> suffix;
    if (face.lengthMs)
        suffix = " · " + format::formatPlaybackTime(*face.lengthMs);
    OrvelListItem(trackTitle(face.title, face.position), std::move(onClick), modifier,
                  {.subtitle = face.gameTitle,
                   .selected = face.isCurrent,
                   .leading =
                       [&artwork = face.artwork] {
                           OrvelArtwork(artwork,
                                        Modifier().size(ArtworkThumbnailSize::width, ArtworkThumbnailSize::height));
                       },
                   .trailing = options.trailing,
                   .subtitleSuffix = suffix,
                   .highlighted = options.highlighted});
}

}  // namespace orv::design::component
