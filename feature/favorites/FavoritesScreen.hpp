#pragma once

#include <functional>
#include <memory>
#include <string>

#include "design/layout/FillingColumn.hpp"
#include "feature/favorites/FavoritesContract.hpp"
#include "feature/favorites/FavoritesViewModel.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::feature::favorites {

// From this width on, the games and the tracks stand side by side (when both have rows).
inline constexpr ui::unit::Dp TwoPaneMinWidth{600.f};
// Between the two panes, and between the two windows stacked in one column.
inline constexpr ui::unit::Dp WindowGap = design::layout::FillingGap;

// The favorites tab over its view model: follows the state while the window is shown, opens a game through
// `onOpenGame` (the latest one given) for each navigate effect. Composable; main thread.
void FavoritesRoute(const std::shared_ptr<FavoritesViewModel>& viewModel,
                    std::function<void(const std::string& gameId)> onOpenGame,
                    const ui::layout::Modifier& modifier = {},
                    const ui::runtime::Site& site = ui::runtime::Site::current());

// The tab drawn from a state: a loading window, a message when nothing is listed, or the games and tracks
// windows. A row unmarked with its heart here stays shown (its id is kept in the screen's saved state); a row the
// state lists as unmarked but never toggled here is hidden. Composable.
void FavoritesScreen(const FavoritesState& state, std::function<void(const FavoritesIntent&)> onIntent,
                     const ui::layout::Modifier& modifier = {},
                     const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::favorites
