#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/model/TrackFace.hpp"
#include "core/preferences/UserPreferences.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/runtime/CompositionLocal.hpp"

namespace orv::design::component {

// The fade of tracks without one of their own, the user's setting (the setting's default until it is read).
inline const ui::runtime::CompositionLocal<std::int64_t> LocalDefaultFadeMs =
    ui::runtime::compositionLocalOf<std::int64_t>([] { return core::preferences::UserPreferences{}.defaultFadeMs; });

// A track's length as the lists show it, " · " apart from what comes before: the time the player stops at, its
// length then its fade (core::model::playedLengthOf with LocalDefaultFadeMs), as now playing's duration; none
// without a length. Reads the composition, so only while composing.
std::optional<std::string> trackLengthText(std::optional<std::int64_t> lengthMs, std::optional<std::int64_t> fadeMs);

struct OrvelTrackRowOptions {
    // After the text (row actions, a drag handle).
    std::function<void()> trailing{};
    // Drawn inverted without a press (a row being dragged).
    bool highlighted = false;
};

// One track of a list: its title (the numbered placeholder when it has none) over its game's title and, when
// known, " · " and its length (trackLengthText); the game's artwork before; `trailing` after. The cursor column is
// always kept, and the player's current track shows the cursor and an accent title. Without `onClick` it is one merged
// node. Composable.
void OrvelTrackRow(const core::model::TrackFace& face, std::function<void()> onClick,
                   const ui::layout::Modifier& modifier = {}, const OrvelTrackRowOptions& options = {},
                   const ui::runtime::Site& site = ui::runtime::Site::current());

// The track's title, or "Track <position>" in the current language for an untitled one. Reads the composition's
// resources, so only while composing.
std::string trackTitle(const std::optional<std::string>& title, std::int32_t position);

}  // namespace orv::design::component
