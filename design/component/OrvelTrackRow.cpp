#include "design/component/OrvelTrackRow.hpp"

#include "core/model/PlayedLength.hpp"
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

std::optional<std::string> trackLengthText(std::optional<std::int64_t> lengthMs, std::optional<std::int64_t> fadeMs) {
    const std::optional<std::int64_t> played =
        core::model::playedLengthOf(lengthMs, fadeMs, LocalDefaultFadeMs.current());
    if (!played)
        return std::nullopt;
    return format::formatPlaybackTime(*played);
}

void OrvelTrackRow(const core::model::TrackFace& face, std::function<void()> onClick, const Modifier& modifier,
                   const OrvelTrackRowOptions& options, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    std::optional<std::string> suffix;
    if (const std::optional<std::string> length = trackLengthText(face.lengthMs, face.fadeMs))
        suffix = " · " + *length;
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
